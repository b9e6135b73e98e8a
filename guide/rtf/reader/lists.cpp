// Lists: reading the \listtable and \listoverridetable into the definitions paragraphs refer to by
// \ls and \ilvl, the old form's \pn groups into lists of their own, and the marker a writer puts
// before an item ({\listtext}, {\pntext}), told to the handler when the item's paragraph begins.
#include "rtflists.h"
#include "reader.h"

#include <algorithm>
#include <cstdint>

namespace rtf::detail {

namespace {

ListStyle styleForFormat(std::int32_t format)
{
    switch (format) {
    case 1:
        return ListStyle::UpperRoman;
    case 2:
        return ListStyle::LowerRoman;
    case 3:
        return ListStyle::UpperLetter;
    case 4:
        return ListStyle::LowerLetter;
    case 22:
        return ListStyle::DecimalLeadingZero;
    case 23:
        return ListStyle::Bullet;
    case 255:
        return ListStyle::None;
    default:
        return ListStyle::Decimal;   // decimal, and the ordinal and spelled-out forms nearest to it
    }
}

constexpr bool isPrivateUse(char32_t cp)
{
    return cp >= 0xE000 && cp <= 0xF8FF;
}

constexpr std::size_t MAX_RAW_TEXT = 1024;   // codes kept of one \leveltext or \pntxtb
constexpr std::size_t MAX_MARKER = 256;      // bytes kept of one marker

// The paragraph about to begin is a list item. The changed character state stops the text scan, so
// that the item is told before the paragraph's first content.
void awaitListItem(ReaderState &state)
{
    state.lists.itemPending = true;
    state.charsChanged = true;
}

// The end of a {\listtext} or {\pntext}: its marker is the next paragraph's, drawn with the group's
// character properties.
void finishMarker(ReaderState &state, const CharProps &chars, Destination parent)
{
    ListReading &lists = state.lists;
    lists.markerProps = chars;
    if (lists.markerProps.font < 0)
        lists.markerProps.font = state.defaultFont;
    if (parent == Destination::Text && !state.paragraphOpen)
        awaitListItem(state);
    else
        lists.marker.clear();   // a marker in the middle of a paragraph marks nothing
}

// The list a \listoverride stands for: the levels of the \list it names, with the starts it sets.
ListDefinition overrideDefinition(const ListReading &lists)
{
    ListDefinition definition;
    definition.id = lists.overrideLs;
    definition.listId = lists.overrideListId;
    const auto found = std::find_if(lists.lists.rbegin(), lists.lists.rend(),
                                    [&](const ListDefinition &list) { return list.listId == lists.overrideListId; });
    if (found != lists.lists.rend())
        definition.levels = found->levels;
    for (const auto &[index, level] : lists.overrideFormats) {
        if (index >= definition.levels.size())
            definition.levels.resize(index + 1, level);
        definition.levels[index] = level;
    }
    for (const auto &[index, start] : lists.overrideStarts) {
        if (index < definition.levels.size()) {
            definition.levels[index].start = start;
            definition.restarts = true;
        }
    }
    return definition;
}

// The items of one old-style list follow each other with the same settings: the id of the list a
// \pn paragraph with `level` continues, or 0 when it begins a list.
int continuedPnList(const ListReading &lists, const ListLevel &level)
{
    if (lists.pnLists.empty())
        return 0;
    const ListDefinition &last = lists.pnLists.back();
    const auto at = static_cast<std::size_t>(lists.pnLevel);
    if (lists.lastList == last.id && at < last.levels.size() && last.levels[at] == level)
        return last.id;
    return 0;
}

// The list an item's paragraph belongs to, as told to the handler; null when none was.
const ListDefinition *toldList(const ListReading &lists, int id)
{
    const ListDefinition *definition = nullptr;
    for (const std::vector<ListDefinition> *known : {&lists.overrides, &lists.pnLists}) {
        for (const ListDefinition &candidate : *known) {
            if (candidate.id == id)
                definition = &candidate;
        }
    }
    return definition;
}

// What the level's own marker shows, for the private-use characters of an item's: its text without
// the numbers of levels; nothing when that is empty, or as private as the item's (its font missing
// from the table too).
std::string levelReplacement(const ListReading &lists, const ParaProps &para)
{
    const ListDefinition *definition = toldList(lists, para.list);
    if (!definition || definition->levels.empty())
        return {};
    const auto at = static_cast<std::size_t>(ListCounter::levelOf(*definition, para.listLevel));
    std::string replacement;
    for (const char c : definition->levels[at].text) {
        if (static_cast<unsigned char>(c) > 8)
            replacement += c;   // bytes 0 to 8 stand for the numbers of levels
    }
    const std::u32string points = decodeUtf8(replacement);
    if (std::any_of(points.begin(), points.end(), isPrivateUse))
        return {};
    return replacement;
}

// A private-use character with no symbol font behind it shows nothing anywhere: in the marker, each
// one becomes what the level's own marker shows, or else the bullet Word's bullet fonts draw at its
// code, or nothing when they draw none.
void replacePrivateUse(ListReading &lists, const ParaProps &para)
{
    const std::u32string points = decodeUtf8(lists.marker);
    if (std::none_of(points.begin(), points.end(), isPrivateUse))
        return;
    const std::string replacement = levelReplacement(lists, para);
    std::string marker;
    for (const char32_t cp : points) {
        if (!isPrivateUse(cp))
            appendUtf8(marker, cp);
        else if (!replacement.empty())
            marker += replacement;
        else if (const char32_t bullet = privateUseBullet(cp); bullet != 0xFFFD)
            appendUtf8(marker, bullet);
    }
    lists.marker = marker;
}

} // namespace

bool Reader::listDestination(Destination destination)
{
    if (m_state.stack.size() < 2)
        return true;
    ListReading &lists = m_state.lists;
    switch (destination) {
    case Destination::ListText:
        lists.marker.clear();
        break;
    case Destination::List:
        lists.list = ListDefinition{};
        break;
    case Destination::ListLevel:
        // A level's \li, \fi and \f are its own, whatever the group around the table set.
        lists.level = ListLevel{};
        lists.levelText.clear();
        m_state.group.para = ParaProps{};
        m_state.group.chars.font = -1;
        break;
    case Destination::LevelText:
        lists.levelText.clear();
        break;
    case Destination::Override:
        lists.overrideListId = 0;
        lists.overrideLs = 0;
        lists.overrideLevels = 0;
        lists.overrideStarts.clear();
        lists.overrideFormats.clear();
        break;
    case Destination::OverrideLevel:
        lists.overrideStartAt = false;
        lists.overrideStart = 1;
        break;
    case Destination::Pn:
        lists.pn = ListLevel{};
        lists.pnLevel = 0;
        lists.pnBefore.clear();
        lists.pnAfter.clear();
        lists.pnContinues = false;
        break;
    case Destination::PnBefore:
        lists.pnBefore.clear();
        break;
    case Destination::PnAfter:
        lists.pnAfter.clear();
        break;
    default:
        break;
    }
    m_state.group.destination = destination;
    m_state.charsChanged = true;
    return true;
}

bool Reader::listWord(const Word &word, const Token &token)
{
    const std::int32_t param = token.hasParameter ? token.parameter : 0;
    const Destination destination = m_state.group.destination;
    ListReading &lists = m_state.lists;
    ParaProps &para = m_state.group.para;
    const bool inPn = destination == Destination::Pn;
    switch (static_cast<ListWordKind>(word.value)) {
    case ListWordKind::LevelFormat:
        lists.level.style = styleForFormat(param);
        break;
    case ListWordKind::LevelStart:
        lists.level.start = std::clamp<std::int32_t>(param, 0, 1'000'000);
        lists.overrideStart = lists.level.start;
        break;
    case ListWordKind::ListId:
        if (destination == Destination::List)
            lists.list.listId = param;
        else if (destination == Destination::Override)
            lists.overrideListId = param;
        break;
    case ListWordKind::ListOverride:
        if (destination == Destination::Override) {
            lists.overrideLs = param;
        } else if (destination == Destination::Text) {
            para.list = std::max<std::int32_t>(param, 0);
            if (para.list != 0 && !m_state.paragraphOpen)
                awaitListItem(m_state);
        }
        break;
    case ListWordKind::Level:
        para.listLevel = static_cast<std::uint8_t>(std::clamp<std::int32_t>(param, 0, static_cast<std::int32_t>(MAX_LIST_LEVELS) - 1));
        break;
    case ListWordKind::OverrideStartAt:
        lists.overrideStartAt = true;
        break;
    case ListWordKind::PnBullet:
        if (inPn) {
            lists.pn.style = ListStyle::Bullet;
            lists.pnLevel = 0;
        }
        break;
    case ListWordKind::PnBody:
        if (inPn)
            lists.pnLevel = 0;
        break;
    case ListWordKind::PnContinue:
        if (inPn)
            lists.pnContinues = true;
        break;
    case ListWordKind::PnLevel:
        if (inPn)
            lists.pnLevel = std::clamp<std::int32_t>(param - 1, 0, static_cast<std::int32_t>(MAX_LIST_LEVELS) - 1);
        break;
    case ListWordKind::PnDecimal:
    case ListWordKind::PnUpperLetter:
    case ListWordKind::PnLowerLetter:
    case ListWordKind::PnUpperRoman:
    case ListWordKind::PnLowerRoman:
        if (inPn) {
            static constexpr ListStyle STYLES[] = {ListStyle::Decimal, ListStyle::UpperLetter, ListStyle::LowerLetter,
                                                   ListStyle::UpperRoman, ListStyle::LowerRoman};
            lists.pn.style = STYLES[word.value - static_cast<int>(ListWordKind::PnDecimal)];
        }
        break;
    case ListWordKind::PnStart:
        if (inPn)
            lists.pn.start = std::clamp<std::int32_t>(param, 0, 1'000'000);
        break;
    case ListWordKind::PnFont:
        if (inPn)
            lists.pn.font = token.hasParameter ? param : -1;
        break;
    }
    return true;
}

// closeGroup() for the groups of lists: the group's own state is needed once it is closed.
bool Reader::closeListGroup()
{
    const Destination closed = m_state.group.destination;
    const ParaProps para = m_state.group.para;
    CharProps chars = m_state.group.chars;
    const std::uint8_t marker = m_state.group.marker;
    if (m_state.stack.size() == 1)
        m_state.documentPara = m_state.group.para;
    m_state.group = m_state.stack.back();
    m_state.stack.pop_back();
    m_state.charsChanged = true;
    m_state.pendingSkip = 0;
    if (marker != m_state.group.marker && !closeMarked())
        return false;
    // Only the group that began the destination finishes it; groups inside it are part of it.
    if (m_state.group.destination == closed)
        return m_result.status == Status::Ok;
    return finishListGroup(closed, para, chars);
}

bool Reader::finishListGroup(Destination closed, const ParaProps &para, const CharProps &chars)
{
    ListReading &lists = m_state.lists;
    const Destination parent = m_state.group.destination;
    switch (closed) {
    case Destination::ListText:
        finishMarker(m_state, chars, parent);
        break;
    case Destination::ListLevel:
        // A level of a \list, or one an override brings in place of its list's ({\lfolevel
        // \listoverrideformat{\listlevel ...}}).
        if ((parent == Destination::List && lists.list.levels.size() < MAX_LIST_LEVELS) || parent == Destination::OverrideLevel) {
            lists.level.font = chars.font;
            lists.level.leftIndent = para.leftIndent;
            lists.level.firstIndent = para.firstIndent;
            lists.level.text = decodeListText(lists.levelText, chars.font, true);
            if (parent == Destination::List)
                lists.list.levels.push_back(lists.level);
            else if (lists.overrideLevels < MAX_LIST_LEVELS)
                lists.overrideFormats.emplace_back(lists.overrideLevels, lists.level);
        }
        break;
    case Destination::List:
        if (parent == Destination::ListTable && lists.lists.size() < MAX_LISTS)
            lists.lists.push_back(lists.list);
        break;
    case Destination::OverrideLevel:
        if (parent == Destination::Override) {
            if (lists.overrideStartAt)
                lists.overrideStarts.emplace_back(lists.overrideLevels, lists.overrideStart);
            ++lists.overrideLevels;
        }
        break;
    case Destination::Override:
        if (parent == Destination::OverrideTable && lists.overrideLs > 0)
            return finishOverride();
        break;
    case Destination::Pn:
        // A paragraph with \ls is numbered by its list; the \pn beside it is for old readers. A
        // \pnlvlcont paragraph goes on with an item's text, without a number of its own.
        if (parent == Destination::Text && m_state.group.para.list <= 0 && !lists.pnContinues)
            return finishPn();
        break;
    default:
        break;   // the tables themselves, and texts kept for the group around them
    }
    return m_result.status == Status::Ok;
}

// A \listoverride of the override table: kept, in place of an earlier one with its number, and told.
bool Reader::finishOverride()
{
    std::vector<ListDefinition> &overrides = m_state.lists.overrides;
    const ListDefinition definition = overrideDefinition(m_state.lists);
    const auto same = std::find_if(overrides.begin(), overrides.end(),
                                   [&](const ListDefinition &known) { return known.id == definition.id; });
    if (same != overrides.end())
        *same = definition;
    else if (overrides.size() < MAX_LISTS)
        overrides.push_back(definition);
    else
        return m_result.status == Status::Ok;
    if (!flushText())
        return false;
    return goOnAfter(m_handler->list(definition));
}

// A \pn group of the coming paragraph: makes it an item of the list it continues, or of a new one,
// told first.
bool Reader::finishPn()
{
    ListReading &lists = m_state.lists;
    const ListLevel level = pnListLevel();
    int id = continuedPnList(lists, level);
    if (id == 0) {
        if (lists.pnLists.size() >= MAX_LISTS)
            return m_result.status == Status::Ok;
        ListDefinition definition;
        definition.id = -static_cast<int>(lists.pnLists.size() + 1);
        definition.listId = definition.id;
        definition.levels.assign(static_cast<std::size_t>(lists.pnLevel) + 1, level);
        lists.pnLists.push_back(definition);
        id = definition.id;
        if (!flushText() || !goOnAfter(m_handler->list(definition)))
            return false;
    }
    m_state.group.para.list = id;
    m_state.group.para.listLevel = static_cast<std::uint8_t>(lists.pnLevel);
    if (!m_state.paragraphOpen)
        awaitListItem(m_state);
    return m_result.status == Status::Ok;
}

// The level a \pn group describes, its marker made of the text before, the number and the text after.
ListLevel Reader::pnListLevel() const
{
    const ListReading &lists = m_state.lists;
    ListLevel level = lists.pn;
    level.text = decodeListText(lists.pnBefore, level.font, false);
    if (level.style != ListStyle::Bullet)
        level.text.push_back(static_cast<char>(lists.pnLevel));
    level.text += decodeListText(lists.pnAfter, level.font, false);
    return level;
}

// A byte of text in a list group; false when it is to be decoded as ordinary text.
bool Reader::listByte(unsigned char b)
{
    ListReading &lists = m_state.lists;
    switch (m_state.group.destination) {
    case Destination::ListText: {
        // A marker in a symbol font is read through that font's own table.
        const SymbolFont symbol = symbolFontOf(m_state.group.chars.font);
        if (symbol == SymbolFont::None)
            return false;
        codePoint(symbolFontToUnicode(symbol, b));
        return true;
    }
    case Destination::LevelText:
        if (lists.levelText.size() < MAX_RAW_TEXT)
            lists.levelText.push_back(BYTE_CODE | b);
        return true;
    case Destination::PnBefore:
    case Destination::PnAfter: {
        std::u32string &text = m_state.group.destination == Destination::PnBefore ? lists.pnBefore : lists.pnAfter;
        if (text.size() < MAX_RAW_TEXT)
            text.push_back(BYTE_CODE | b);
        return true;
    }
    default:
        return true;   // text between the tables' groups shows nothing
    }
}

// \uN in a list group; false when it is to be read as ordinary text.
bool Reader::listUnicode(std::int32_t value)
{
    const char32_t cp = static_cast<char32_t>(value < 0 ? value + 65536 : value);
    if (m_state.group.destination == Destination::ListText) {
        const SymbolFont symbol = symbolFontOf(m_state.group.chars.font);
        if (symbol == SymbolFont::None || cp < 0xF020 || cp > 0xF0FF)
            return false;
        replaceUnfinishedCharacter();
        codePoint(symbolFontToUnicode(symbol, cp));
        return true;
    }
    listCodePoint(cp);
    return true;
}

void Reader::listCodePoint(char32_t cp)
{
    ListReading &lists = m_state.lists;
    switch (m_state.group.destination) {
    case Destination::ListText:
        if (!m_state.group.hidden && lists.marker.size() < MAX_MARKER)
            appendUtf8(lists.marker, cp);
        return;
    case Destination::LevelText:
        if (lists.levelText.size() < MAX_RAW_TEXT)
            lists.levelText.push_back(cp);
        return;
    case Destination::PnBefore:
        if (lists.pnBefore.size() < MAX_RAW_TEXT)
            lists.pnBefore.push_back(cp);
        return;
    case Destination::PnAfter:
        if (lists.pnAfter.size() < MAX_RAW_TEXT)
            lists.pnAfter.push_back(cp);
        return;
    default:
        return;
    }
}

// Tells the handler that a list item begins, when one does.
bool Reader::tellListItem()
{
    ListReading &lists = m_state.lists;
    lists.itemPending = false;
    const ParaProps &para = m_state.group.para;
    if (para.list == 0 && lists.marker.empty())
        return true;
    if (trimMarker(lists.marker).empty())
        lists.marker.clear();
    replacePrivateUse(lists, para);
    if (!flushText())
        return false;
    const ListItem item{para.list, para.listLevel, lists.marker, lists.markerProps};
    const int value = m_handler->listItem(item);
    lists.marker.clear();
    return goOnAfter(value);
}

void Reader::noteListFont(const FontEntry &font)
{
    std::vector<std::pair<int, SymbolFont>> &fonts = m_state.lists.symbolFonts;
    std::erase_if(fonts, [&](const auto &entry) { return entry.first == font.index; });
    const SymbolFont symbol = symbolFontForName(font.name);
    if (symbol != SymbolFont::None && fonts.size() < MAX_LISTS)
        fonts.emplace_back(font.index, symbol);
}

SymbolFont Reader::symbolFontOf(int font) const
{
    if (font < 0)
        font = m_state.defaultFont;
    for (const auto &[index, symbol] : m_state.lists.symbolFonts) {
        if (index == font)
            return symbol;
    }
    return SymbolFont::None;
}

// A \leveltext (`lengthFirst`: its first byte counts the characters that follow, and bytes 0 to 8
// are the numbers of levels) or a \pntxtb / \pntxta, decoded through `font`.
std::string Reader::decodeListText(const std::u32string &codes, int font, bool lengthFirst) const
{
    std::size_t from = 0;
    std::size_t count = codes.size();
    if (lengthFirst && !codes.empty() && (codes[0] & BYTE_CODE)) {
        from = 1;
        count = std::min<std::size_t>(codes[0] & 0xFF, codes.size() - 1);
        // A length beyond the text would take its closing ';' too.
        if (count == codes.size() - 1 && count > 0 && codes.back() == (BYTE_CODE | ';'))
            --count;
    }
    const SymbolFont symbol = symbolFontOf(font);
    const int used = font >= 0 ? font : m_state.defaultFont;
    const auto known = m_state.fontCodePages.find(used);
    const int page = known != m_state.fontCodePages.end() && known->second ? known->second : m_state.documentCodePage;
    std::string out;
    for (std::size_t i = from; i < from + count && out.size() < MAX_LIST_TEXT * 4; ++i) {
        char32_t cp = codes[i];
        if (cp & BYTE_CODE) {
            const auto b = static_cast<unsigned char>(cp & 0xFF);
            if (lengthFirst && b < MAX_LIST_LEVELS) {
                out.push_back(static_cast<char>(b));
                continue;
            }
            cp = symbol != SymbolFont::None ? symbolFontToUnicode(symbol, b) : b < 0x80 ? char32_t{b} : decodeByte(page, b);
        } else if (symbol != SymbolFont::None) {
            cp = symbolFontToUnicode(symbol, cp);
        } else {
            cp = privateUseBullet(cp);
        }
        if (cp < 0x20 || cp == 0x7F || !isScalarValue(cp))
            continue;
        appendUtf8(out, cp);
    }
    return out;
}

} // namespace rtf::detail
