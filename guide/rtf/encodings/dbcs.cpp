// The double-byte tables, expanded when the program is compiled from the compact rows that
// tools/gen-codepages.py writes: per page, one row per lead byte covering only the trail bytes that
// lead uses, so that a pair is found by two indexings and no search.
#include "dbcs.h"

#include "bytes.h"
#include "codepages.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace rtf {

namespace {

constexpr char32_t UNDEFINED = 0xFFFD;
constexpr unsigned FIRST_LEAD = 0x81;
constexpr unsigned LEAD_COUNT = 0xFF - FIRST_LEAD;

struct LeadRange {
    unsigned char first;
    unsigned char last;
};

// One page as the generator writes it; `rows` is the text format described in dbcs_tables.inc.
struct PageSource {
    int codePage;
    LeadRange leads[2];
    char16_t singles[128];
    std::size_t cellCount;
    const char *rows;
};

constexpr PageSource SOURCES[] = {
#include "dbcs_tables.inc"
};

// A lead byte's trail bytes first .. first + count - 1 are cells offset .. offset + count - 1.
struct Row {
    std::uint16_t offset;
    std::uint8_t first;
    std::uint8_t count;
};

// What the decoder keeps of a page; the text rows are read only by the compiler.
struct PageHeader {
    int codePage;
    std::array<LeadRange, 2> leads;
    std::array<char16_t, 128> singles;
};

template <std::size_t CELLS>
struct ExpandedPage {
    PageHeader header{};
    std::array<Row, LEAD_COUNT> rows{};
    std::array<char16_t, CELLS> cells{};
    std::size_t filled = 0;
};

constexpr unsigned hexValue(const char *text, int digits)
{
    unsigned value = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = text[i];
        value = value << 4 | static_cast<unsigned>(BYTE_CLASSES.hex[static_cast<unsigned char>(c)]);
    }
    return value;
}

// A malformed text fails to compile: a cell past the end or a lead out of range is no constant.
template <std::size_t INDEX>
constexpr auto expandPage()
{
    constexpr const PageSource &source = SOURCES[INDEX];
    static_assert(source.cellCount <= 0x10000, "a row's offset must fit in 16 bits");
    ExpandedPage<source.cellCount> page{};
    page.header.codePage = source.codePage;
    page.header.leads = {source.leads[0], source.leads[1]};
    for (std::size_t i = 0; i < page.header.singles.size(); ++i)
        page.header.singles[i] = source.singles[i];
    const char *at = source.rows;
    std::size_t cell = 0;
    while (*at) {
        const unsigned lead = hexValue(at, 2);
        const unsigned first = hexValue(at + 2, 2);
        at += 4;
        const std::size_t start = cell;
        char32_t previous = UNDEFINED;
        while (*at != ';') {
            if (*at == '-') {
                previous = UNDEFINED;
                page.cells[cell++] = static_cast<char16_t>(previous);
                ++at;
            } else if (*at == '>') {
                for (unsigned more = hexValue(at + 1, 2); more > 0; --more) {
                    if (previous != UNDEFINED)
                        ++previous;
                    page.cells[cell++] = static_cast<char16_t>(previous);
                }
                at += 3;
            } else {
                previous = hexValue(at, 4);
                page.cells[cell++] = static_cast<char16_t>(previous);
                at += 4;
            }
        }
        ++at;
        page.rows[lead - FIRST_LEAD] = {static_cast<std::uint16_t>(start), static_cast<std::uint8_t>(first),
                                        static_cast<std::uint8_t>(cell - start)};
    }
    page.filled = cell;
    return page;
}

constexpr auto PAGE_932 = expandPage<0>();
constexpr auto PAGE_936 = expandPage<1>();
constexpr auto PAGE_949 = expandPage<2>();
constexpr auto PAGE_950 = expandPage<3>();
static_assert(PAGE_932.filled == PAGE_932.cells.size() && PAGE_936.filled == PAGE_936.cells.size()
              && PAGE_949.filled == PAGE_949.cells.size() && PAGE_950.filled == PAGE_950.cells.size());

} // namespace

struct DoubleBytePage {
    const PageHeader *header;
    const Row *rows;
    const char16_t *cells;
};

namespace {

using Page = DoubleBytePage;

const Page *findPage(int codePage)
{
    static constexpr Page PAGES[] = {
        {&PAGE_932.header, PAGE_932.rows.data(), PAGE_932.cells.data()},
        {&PAGE_936.header, PAGE_936.rows.data(), PAGE_936.cells.data()},
        {&PAGE_949.header, PAGE_949.rows.data(), PAGE_949.cells.data()},
        {&PAGE_950.header, PAGE_950.rows.data(), PAGE_950.cells.data()},
    };
    for (const Page &page : PAGES) {
        if (page.header->codePage == codePage)
            return &page;
    }
    return nullptr;
}

bool isLead(const Page &page, unsigned char byte)
{
    for (const LeadRange &range : page.header->leads) {
        if (byte >= range.first && byte <= range.last && range.first != 0)
            return true;
    }
    return false;
}

char32_t pair(const Page &page, unsigned char lead, unsigned char trail)
{
    if (lead < FIRST_LEAD || lead == 0xFF)
        return UNDEFINED;
    const Row &row = page.rows[lead - FIRST_LEAD];
    const unsigned index = static_cast<unsigned>(trail) - row.first;
    return trail >= row.first && index < row.count ? page.cells[row.offset + index] : UNDEFINED;
}

} // namespace

bool isDoubleByteCodePage(int codePage)
{
    return findPage(codePage) != nullptr;
}

bool isLeadByte(int codePage, unsigned char byte)
{
    const Page *page = findPage(codePage);
    return page && isLead(*page, byte);
}

char32_t decodeDoubleByte(int codePage, unsigned char lead, unsigned char trail)
{
    const Page *page = findPage(codePage);
    return page && isLead(*page, lead) ? pair(*page, lead, trail) : UNDEFINED;
}

char32_t decodeSingleByte(int codePage, unsigned char byte)
{
    const Page *page = findPage(codePage);
    if (!page)
        return decodeByte(codePage, byte);
    if (byte < 0x80)
        return byte;
    return isLead(*page, byte) ? UNDEFINED : page->header->singles[byte - 0x80];
}

} // namespace rtf
