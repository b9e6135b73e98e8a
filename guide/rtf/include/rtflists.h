// Numbering the items of a document's lists: the counters that run through each list and the marker
// text each item shows, and the space after a note's mark; shared by the plain-text handler and the Qt
// builder, so that both number alike.
#pragma once

#include "rtfreader.h"

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace rtf {

// `value` written in `style`: "4", "iv", "D", "aa" (after "z"); Bullet and None give nothing.
// Values a style cannot write (roman beyond 3999, letters below 1) are written in digits.
std::string listNumber(ListStyle style, int value);

// The writer's marker without the spaces and tabs around it.
std::string_view trimMarker(std::string_view marker);

// `value` as a number of `level` where a level's text shows it: in the level's style, and in digits
// for a level of bullets or of no number, which has none of its own.
std::string levelNumber(const ListLevel &level, int value);

// Whether a note whose text (UTF-8) is `note` begins with its `mark` run into more of its text, as
// some writers put the number: then a space belongs after the mark. A mark followed by white space
// (any character Unicode counts as such) has one already; an empty mark never needs one.
bool noteMarkNeedsSpace(std::string_view note, std::string_view mark);

// Keeps the lists a reader reports and counts their items in document order.
class ListCounter {
public:
    // Which items count together: overrides of one \listid do, unless one restarts its numbering
    // and counts alone. Equal keys, one run of numbers.
    using Key = std::pair<bool, int>;
    static Key key(const ListDefinition &definition)
    {
        return {definition.restarts, definition.restarts ? definition.id : definition.listId};
    }

    void define(const ListDefinition &definition);
    const ListDefinition *find(int id) const;
    // The level an item of `definition` at `level` takes: the last one it has when it has fewer.
    static int levelOf(const ListDefinition &definition, int level);

    // Counts an item of list `id` at `level` and returns its marker as the list's level writes it
    // (its text with the numbers of this and the enclosing levels filled in), without a tab. Empty
    // for a list with no definition or no levels, and for a level that shows nothing.
    std::string count(int id, int level);
    // Counts `item` (an item of no list counts nothing) and returns the marker it shows: the
    // writer's own, trimmed, when it wrote one, else the one count() gives. Empty when neither has any.
    std::string countItem(const ListItem &item);
    // After count(): the number the last item of list `id` got at `level`.
    int current(int id, int level) const;

private:
    struct Counters {
        std::array<int, 9> value{};
        std::array<bool, 9> started{};
    };
    std::map<int, ListDefinition> m_lists;
    std::map<Key, Counters> m_counters;
};

} // namespace rtf
