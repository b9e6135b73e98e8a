// Numbering the items of a document's lists: numbers in each list style, and the counters that run
// through a list, restart below a shallower item and fill in a level's marker text; and the space
// after a note's mark.
#include "rtflists.h"

#include <algorithm>
#include <iterator>

namespace rtf {

namespace {

std::string roman(int value, bool upper)
{
    static constexpr std::pair<int, const char *> STEPS[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                             {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                             {5, "v"},    {4, "iv"},   {1, "i"}};
    std::string out;
    for (const auto &[step, letters] : STEPS) {
        for (; value >= step; value -= step)
            out += letters;
    }
    if (upper)
        std::transform(out.begin(), out.end(), out.begin(), [](char c) { return static_cast<char>(c - 'a' + 'A'); });
    return out;
}

// The characters Unicode counts as white space, in UTF-8.
constexpr std::string_view WHITE_SPACE[] = {
    " ", "\t", "\n", "\v", "\f", "\r", "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
    "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

} // namespace

std::string listNumber(ListStyle style, int value)
{
    switch (style) {
    case ListStyle::None:
    case ListStyle::Bullet:
        return {};
    case ListStyle::UpperRoman:
    case ListStyle::LowerRoman:
        if (value >= 1 && value <= 3999)
            return roman(value, style == ListStyle::UpperRoman);
        break;
    case ListStyle::UpperLetter:
    case ListStyle::LowerLetter:
        if (value >= 1 && value <= 26 * 40) {
            // a..z, then aa..zz, aaa..: the letter repeated, as word processors count on.
            const char letter = static_cast<char>((style == ListStyle::UpperLetter ? 'A' : 'a') + (value - 1) % 26);
            return std::string(static_cast<std::size_t>((value - 1) / 26 + 1), letter);
        }
        break;
    case ListStyle::DecimalLeadingZero:
        // "01" to "09", then as decimal.
        if (value >= 0 && value <= 9)
            return std::string{'0', static_cast<char>('0' + value)};
        break;
    case ListStyle::Decimal:
        break;
    }
    return std::to_string(value);
}

std::string_view trimMarker(std::string_view marker)
{
    const auto first = marker.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = marker.find_last_not_of(" \t");
    return marker.substr(first, last - first + 1);
}

std::string levelNumber(const ListLevel &level, int value)
{
    const bool ownNumber = level.style != ListStyle::Bullet && level.style != ListStyle::None;
    return listNumber(ownNumber ? level.style : ListStyle::Decimal, value);
}

bool noteMarkNeedsSpace(std::string_view note, std::string_view mark)
{
    if (mark.empty() || note.size() <= mark.size() || !note.starts_with(mark))
        return false;
    const std::string_view after = note.substr(mark.size());
    return std::none_of(std::begin(WHITE_SPACE), std::end(WHITE_SPACE),
                        [after](std::string_view space) { return after.starts_with(space); });
}

void ListCounter::define(const ListDefinition &definition)
{
    m_lists[definition.id] = definition;
}

const ListDefinition *ListCounter::find(int id) const
{
    const auto found = m_lists.find(id);
    return found == m_lists.end() ? nullptr : &found->second;
}

int ListCounter::levelOf(const ListDefinition &definition, int level)
{
    const int last = static_cast<int>(definition.levels.size()) - 1;
    return std::clamp(level, 0, std::max(last, 0));
}

std::string ListCounter::count(int id, int level)
{
    const ListDefinition *definition = find(id);
    if (!definition || definition->levels.empty())
        return {};
    level = levelOf(*definition, level);
    Counters &counters = m_counters[key(*definition)];
    for (std::size_t deeper = static_cast<std::size_t>(level) + 1; deeper < counters.started.size(); ++deeper)
        counters.started[deeper] = false;
    const auto at = static_cast<std::size_t>(level);
    if (counters.started[at]) {
        if (counters.value[at] < 1'000'000'000)
            ++counters.value[at];
    } else {
        counters.value[at] = definition->levels[at].start;
        counters.started[at] = true;
    }

    std::string marker;
    const ListLevel &own = definition->levels[at];
    if (own.style == ListStyle::None)
        return marker;
    for (const char c : own.text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 8) {
            marker += c;
            continue;
        }
        // A number of this level or an enclosing one; one of a deeper level has no value yet.
        if (byte > at)
            continue;
        const ListLevel &numbered = definition->levels[std::min<std::size_t>(byte, definition->levels.size() - 1)];
        const int value = counters.started[byte] ? counters.value[byte] : numbered.start;
        marker += levelNumber(numbered, value);
    }
    return marker;
}

std::string ListCounter::countItem(const ListItem &item)
{
    std::string marker = item.list != 0 ? count(item.list, item.level) : std::string();
    if (const std::string_view written = trimMarker(item.marker); !written.empty())
        marker.assign(written);
    return marker;
}

int ListCounter::current(int id, int level) const
{
    const ListDefinition *definition = find(id);
    if (!definition || definition->levels.empty())
        return 0;
    const auto found = m_counters.find(key(*definition));
    if (found == m_counters.end())
        return 0;
    return found->second.value[static_cast<std::size_t>(levelOf(*definition, level))];
}

} // namespace rtf
