// What the reader keeps while it reads lists: the \listtable and \listoverridetable as they are
// read and resolved, the old \pn form's lists, and the marker of the paragraph about to begin. Part
// of the reader's state, so that reading in parts compares it too.
#pragma once

#include "rtfreader.h"
#include "symbolfonts.h"

#include <string>
#include <utility>
#include <vector>

namespace rtf::detail {

// A level's \leveltext, or a \pntxtb / \pntxta, as written: bytes are kept with BYTE_CODE set, \uN
// values as they are, and both are decoded through the level's font once it is known.
inline constexpr char32_t BYTE_CODE = 0x80000000u;

// The words of lists that set a value (Word::value of Action::ListWord).
enum class ListWordKind : int {
    LevelFormat, LevelStart, ListId, ListOverride, Level, OverrideStartAt,
    PnBullet, PnBody, PnContinue, PnLevel, PnDecimal, PnUpperLetter, PnLowerLetter, PnUpperRoman, PnLowerRoman, PnStart, PnFont,
};

// Bounds that keep a hostile table small: Word writes nine levels and a few dozen lists.
inline constexpr std::size_t MAX_LIST_LEVELS = 9;
inline constexpr std::size_t MAX_LISTS = 4096;
inline constexpr std::size_t MAX_LIST_TEXT = 64;

struct ListReading {
    std::vector<std::pair<int, SymbolFont>> symbolFonts;   // the font table's symbol fonts
    std::vector<ListDefinition> lists;       // \listtable: each \list, listId and levels
    std::vector<ListDefinition> overrides;   // \listoverridetable, resolved and told to the handler

    ListDefinition list;                     // the \list being read
    ListLevel level;                         // the \listlevel being read
    std::u32string levelText;                // its \leveltext as written
    std::vector<std::pair<std::size_t, int>> overrideStarts;   // \lfolevel: level index, start
    std::vector<std::pair<std::size_t, ListLevel>> overrideFormats;   // \lfolevel with a \listlevel: index, level
    int overrideListId = 0;
    int overrideLs = 0;
    std::size_t overrideLevels = 0;          // \lfolevel groups read in this override
    bool overrideStartAt = false;
    int overrideStart = 1;

    // The old form: the \pn group being read, and the lists made of them.
    ListLevel pn;
    int pnLevel = 0;
    bool pnContinues = false;                // \pnlvlcont: the paragraph goes on with an item's text
    std::u32string pnBefore, pnAfter;
    std::vector<ListDefinition> pnLists;
    int lastList = 0;                        // the list of the last paragraph that ended

    std::string marker;                      // {\listtext} or {\pntext} of the coming paragraph
    CharProps markerProps;
    bool itemPending = false;                // a paragraph begins that may be a list item

    bool operator==(const ListReading &) const = default;
};

} // namespace rtf::detail
