// Numbering the items of a document's lists: the counters that run through each list and the marker
// text each item gets from its level, shared by the plain-text handler and the document builder.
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

// Keeps the lists a reader reports and counts their items in document order.
class ListCounter {
public:
    void define(const ListDefinition &definition);
    const ListDefinition *find(int id) const;
    // The level an item of `definition` at `level` takes: the last one it has when it has fewer.
    static int levelOf(const ListDefinition &definition, int level);

    // Counts an item of list `id` at `level` and returns its marker as the list's level writes it
    // (its text with the numbers of this and the enclosing levels filled in), without a tab. Empty
    // for a list with no definition or no levels, and for a level that shows nothing.
    std::string count(int id, int level);
    // After count(): the number the last item of list `id` got at `level`.
    int current(int id, int level) const;

private:
    struct Counters {
        std::array<int, 9> value{};
        std::array<bool, 9> started{};
    };
    // Overrides of one \listid count together, unless one restarts its numbering.
    static std::pair<bool, int> key(const ListDefinition &definition)
    {
        return {definition.restarts, definition.restarts ? definition.id : definition.listId};
    }

    std::map<int, ListDefinition> m_lists;
    std::map<std::pair<bool, int>, Counters> m_counters;
};

} // namespace rtf
