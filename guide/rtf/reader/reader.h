// The sequential reader: one reader walks the tokens from where it is to where it is told to stop,
// with an explicit stack of group state, so any nesting depth costs no native stack. Its state is
// one value (ReaderState) that reading in parts copies and compares. Private to the library.
#pragma once

#include "bytes.h"
#include "codepages.h"
#include "liststate.h"
#include "rtfreader.h"
#include "tokenizer.h"
#include "words.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rtf::detail {

class PictureData;   // the data of the picture being read (pictures.cpp)

inline constexpr std::uint8_t HIDDEN_TEXT = 1;
inline constexpr std::uint8_t HIDDEN_DELETED = 2;

// A colour table index as the properties keep it: -1 for none or a negative value.
constexpr int colorIndex(bool has, std::int32_t param)
{
    return has && param >= 0 ? param : -1;
}

// Copied at every '{' and back at its '}': the members are laid out so that it stays small.
struct GroupState {
    CharProps chars;
    ParaProps para;
    Destination destination = Destination::Text;
    // Text not shown: HIDDEN_TEXT (\v) and HIDDEN_DELETED (\deleted, a tracked deletion, which the
    // final view of the document leaves out), each set and cleared on its own.
    std::uint8_t hidden = 0;
    // Differs from the enclosing group's when this group is a field, a part of one or a note:
    // closing it then closes the innermost entry of ReaderState::marked.
    std::uint8_t marker = 0;
    int unicodeSkip = 1;    // \uc: characters to skip after each \u

    bool operator==(const GroupState &) const = default;
};

// A piece of what a field shows when it has no result of its own: UTF-8 text, raised (or, when
// negative, lowered) by `raise` half-points.
struct ShownPiece {
    std::string text;
    std::int16_t raise = 0;

    bool operator==(const ShownPiece &) const = default;
};

// A group that does something when it closes: a field, its instruction or result, or a note.
struct MarkedGroup {
    enum class Role : std::uint8_t { Field, Instruction, Result, Note };
    // Symbol: a SYMBOL field; Computed: a field a word processor computes (PAGE, EQ), shown as its
    // pieces when the document stores no result for it.
    enum class Kind : std::uint8_t { Other, Link, Symbol, Computed };
    Role role = Role::Field;
    Kind kind = Kind::Other;        // Field: what its instruction asked for
    bool resultSeen = false;        // Field: its \fldrslt has come
    bool linked = false;            // Result: it opened a link, which its end closes
    bool showValue = false;         // Result: it is empty, and what the field computes stands for it
    int symbolSize = 0;             // Field, Symbol: \s, in points; 0 keeps the text's size
    char32_t symbol = 0;            // Field, Symbol: the character it names
    std::vector<ShownPiece> shown;  // Field, Computed: what it shows
    std::string target;             // Field, Link: where it leads
    NoteKind note = NoteKind::Footnote;   // Note

    bool operator==(const MarkedGroup &) const = default;
};

// Field instructions longer than this are cut there: real ones (an address with its switches)
// stay far below it, and the bound keeps a hostile one from filling memory.
inline constexpr std::size_t MAX_FIELD_INSTRUCTION = 16 * 1024;

// Faces have names of a few dozen characters; the bound keeps a hostile font table from filling
// memory with one.
inline constexpr std::size_t MAX_FONT_NAME = 256;

// Bounds for lengths in twips and for font sizes, far beyond any page, so arithmetic on them in a
// handler cannot overflow.
inline constexpr int MAX_TWIPS = 31680 * 20;
inline constexpr int MAX_HALF_POINTS = 32767;
// Word allows 63 cells in a row; the bound only keeps a hostile row definition from asking a
// handler for millions of columns.
inline constexpr int MAX_ROW_CELLS = 1000;
// Word nests tables a few levels deep; the bound keeps a hostile \itap from opening thousands of
// tables inside each other in a handler.
inline constexpr int MAX_TABLE_NESTING = 32;
// Text is handed to the handler at least every this many bytes, so that a long document in one
// format never sits in memory twice.
inline constexpr std::size_t RUN_LIMIT = 64 * 1024;
// The run's room beyond RUN_LIMIT: what the text scan may write between two looks at the limit,
// which it takes at each block of its first stage and each backslash (a block's text, its other
// bytes of up to four bytes each, and the overhang of its wide stores), or one character.
inline constexpr std::size_t RUN_SLACK = 512;
// How far a reader goes between telling how much of the input it has passed.
inline constexpr std::size_t PASSED_STEP = 256 * 1024;
// \ucN larger than this would only skip up to the group's end anyway.
inline constexpr int MAX_UNICODE_SKIP = 1 << 16;

inline int clampTwips(std::int32_t value)
{
    return std::clamp<std::int32_t>(value, -MAX_TWIPS, MAX_TWIPS);
}

// How many tables deep a paragraph sits: 0 outside any table.
inline int tableDepth(const ParaProps &para)
{
    return para.inTable ? para.nesting : 0;
}

// Everything that steers what a reader does next, apart from where it is: two readers at the same
// place in the same input, with equal states, go on alike. The caches found again from it, and text
// already handed on, are not part of it; a member added here is compared with the rest.
struct ReaderState {
    std::vector<GroupState> stack;    // enclosing groups; `group` is the innermost one
    GroupState group;
    bool justOpened = false;          // the last token was '{', so \* may follow
    bool ignorable = false;           // \* right after '{': skip the group unless its word is known

    int documentCodePage = CODE_PAGE_DEFAULT;
    int defaultFont = -1;
    std::unordered_map<int, int> fontCodePages;   // font index -> code page, 0: the document's

    bool charsChanged = true;         // the character state may differ from the run's properties
    bool paragraphOpen = false;       // something since the last paragraph end

    int pendingSkip = 0;              // characters still to skip after a \u
    char32_t highSurrogate = 0;       // the first half of a pair, waiting for the second
    char32_t utf8Point = 0;           // a raw UTF-8 sequence being put together
    int utf8Needed = 0;
    int utf8Length = 0;
    unsigned char leadByte = 0;       // a double-byte page's lead byte, waiting for its trail

    FontEntry font;                   // the font table entry being read
    bool fontOpen = false;
    bool fontHasCodePage = false;
    std::uint16_t fontDepth = 0;      // the groups open at the entry's \f: its end closes one of them
    std::vector<Color> colors;
    Color color;

    ParaProps documentPara;           // the document group's paragraph state when it closed
    int openRows = 0;                 // rows begun and not ended, one per table depth

    RowDefinition definition;         // the outer rows' definition, as \trowd ... \cellx left it
    RowDefinition nestedDefinition;   // the last one written in {\*\nesttableprops}
    CellDefinition cell;              // the next cell's properties, until its \cellx
    BorderTarget borderTarget = BorderTarget::None;   // the side the border words describe (rows.cpp)
    bool shapeBlipTold = false;       // the shape being read has told its picture property's picture
    bool shapeTextTold = false;       // ... or the text of its text box
    std::uint16_t shapeDepth = 0;
    std::uint8_t closedByOuterCell = 0;   // the depth of the nested row an outer cell's end last closed     // the groups open at the shape's \shp, \object or \do; 0: none
    std::uint8_t shapeWrap = 0;       // \shpwr of the shape being read: how text goes around it
    std::uint8_t shapeWrapSide = 0;   // \shpwrk
    std::uint8_t shapePosition = 0;   // its posh property: 1 left, 2 centred, 3 right

    ListReading lists;

    // fields and notes (fields.cpp)
    std::vector<MarkedGroup> marked;  // the open marked groups, innermost last
    std::string instruction;          // the field instruction being read, UTF-8
    bool instructionCut = false;      // it was longer than MAX_FIELD_INSTRUCTION
    bool linkOpen = false;
    bool inNote = false;
    std::array<int, 2> noteCount{};   // notes met so far, by NoteKind
    std::array<int, 2> noteFirst{1, 1};   // \ftnstart, \aftnstart
    // \ftnn..., \aftnn...: Word numbers footnotes 1, 2, 3 and endnotes i, ii, iii unless told.
    std::array<std::uint8_t, 2> noteStyle{0, 3};

    // The tab stops of the paragraph being read, kept here rather than in the group state, which
    // is copied at every '{'; \pard clears them. `tab` gathers the kind and leader of the next.
    std::vector<TabStop> tabStops;
    ParagraphBorders paragraphBorders;    // like the tab stops, paragraph state that \pard resets
    TabStop tab;

    bool operator==(const ReaderState &) const = default;
};

// Where a reader is, and in what state: all that reading in parts keeps of a reader between threads.
struct ReaderPlace {
    std::size_t position = 0;
    ReaderState state;

    bool operator==(const ReaderPlace &) const = default;
};

class Reader {
public:
    Reader(std::string_view input, Handler &handler, const ReadOptions &options)
        : m_tokenizer(input), m_handler(&handler), m_options(options), m_wantsCharProps(handler.wantsCharProps()),
          m_wantsLinks(handler.wantsLinks()), m_wantsPictures(handler.wantsPictures()),
          m_wideScan(options.wideScan && blocks::processorHasAvx2())
    {
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // The whole document in one piece.
    Result run();

    // The same run in steps, for reading a document in parts. begin() checks the document's start
    // and is false when it is no RTF document (the handler has had its end() then). readUntil()
    // reads on until a step would start at `limit` or later and is then true; it is false when
    // reading is over (the document's group closed, an error, the handler's wish), and finish()
    // ends it. Steps start at token boundaries, so where a part ends changes nothing it reads.
    bool begin();
    bool readUntil(std::size_t limit);
    // Hands on the text held back at a stop, so that another reader may go on from here.
    bool endPart();
    Result finish();

    // Where this reader is and its state; resume() goes on from such a place (its own, another
    // reader's, or a guess), with no text held. Between endPart() and the next step, two readers
    // with equal places report the same events from there on.
    ReaderPlace place() const { return {position(), m_state}; }
    void resume(const ReaderPlace &place);
    void resume(ReaderPlace &&place);
    // Whether this reader is at `place`, in its state (place() == `place`, without a copy).
    bool isAt(const ReaderPlace &place) const { return position() == place.position && m_state == place.state; }

    std::size_t position() const { return m_tokenizer.position(); }
    std::size_t depth() const { return m_state.stack.size(); }
    bool wantsCharProps() const { return m_wantsCharProps; }
    bool wantsLinks() const { return m_wantsLinks; }
    bool wantsPictures() const { return m_wantsPictures; }
    const Result &result() const { return m_result; }
    void setHandler(Handler &handler) { m_handler = &handler; }

private:
    // Each returns false when reading must stop (an error or the handler's wish); m_result says which.

    // the token loop (reader.cpp)
    RTF_ALWAYS_INLINE bool handleToken(const Token &token);
    RTF_ALWAYS_INLINE bool handleWord(const Token &token);
    bool flushText();
    bool goOnAfter(int handlerValue);
    bool fail(Status status, std::size_t offset);

    // text and its code pages (reader.cpp)
    RTF_ALWAYS_INLINE void textBytes(std::string_view bytes);
    void textByte(unsigned char b);
    void codePoint(char32_t cp);
    void unicode(std::int32_t value);
    void replaceUnfinishedCharacter();
    void startRun();
    void prepareRun()
    {
        // A handler that ignores the properties keeps its run going: only its first text needs them.
        m_state.charsChanged = false;
        if (m_run.size == 0 || m_wantsCharProps)
            startRun();
    }
    RTF_ALWAYS_INLINE void appendPoint(char32_t cp);
    // A character begun and not finished: the first half of a surrogate pair, or of a UTF-8
    // sequence. One test for both, as the scan asks before every piece of text. A double-byte
    // pair's lead byte needs no test there: it waits only in a double-byte page, which the scan
    // does not read, and the token that could change the page ends it first.
    bool unfinishedCharacter() const { return (m_state.highSurrogate | static_cast<char32_t>(m_state.utf8Needed)) != 0; }
    // Whether every handler has what is here read: a field's instruction (with all it holds) is
    // read only by a handler that wants links and passed over by counting braces for another, and
    // a shape only by one that wants pictures. What decides how later bytes are read (the pages,
    // the trails of double-byte text) counts only where this holds, so that all end alike.
    bool everyHandlerReadsHere() const
    {
        return m_state.shapeDepth == 0
               && std::none_of(m_state.marked.begin(), m_state.marked.end(),
                               [](const MarkedGroup &g) { return g.role == MarkedGroup::Role::Instruction; });
    }
    RTF_ALWAYS_INLINE int codePage() { return pageCached() ? m_cachedPage : lookUpCodePage(); }
    // Whether m_cachedPage is the page of the text here.
    RTF_ALWAYS_INLINE bool pageCached() const
    {
        return m_state.group.destination != Destination::FontTable && m_cachedDocumentPage == m_state.documentCodePage
               && m_cachedFont == (m_state.group.chars.font >= 0 ? m_state.group.chars.font : m_state.defaultFont);
    }
    int lookUpCodePage();
    // Whether the text scan reads the page of the text here (one byte per character, none of them
    // taken from a symbol font); the page is looked up first. Only for body text.
    RTF_ALWAYS_INLINE bool pageScans()
    {
        codePage();
        return m_cachedPageScans;
    }
    // the pages without a single-byte table: double-byte pages and symbol fonts (text.cpp)
    void otherPageByte(int page, unsigned char b);
    void trailByte(int page, unsigned char b);
    CharProps runProperties() const;
    void takeRawTrail();
    void endLeadByte(const Token &token);
    char32_t privateUseCharacter(char32_t cp);
    static void readFontAsSymbolFont(FontEntry &font);

    // the text scan (scan.cpp): an outer loop, scanText(), around an inner one that calls nothing,
    // walk(), with the first stage `Blocks` (bytes.h) in one of two forms
    RTF_ALWAYS_INLINE bool scanApplies();
    RTF_NEVER_INLINE bool scanText();
    enum class WalkStop : std::uint8_t;
    template <typename Blocks>
    WalkStop walk();
    RTF_NEVER_INLINE WalkStop walkPortable();
    RTF_NEVER_INLINE WalkStop walkAvx2();
    bool justOpenedAt(const unsigned char *at) const;
    // Shared by the two loops: after a step that called out, the state the walk reads in is taken
    // again (settleScan(), and the run when the properties changed: followScan()); scanGoesOn()
    // says false when the tokens are to go on instead. forgetOwnGroups(): every group the walk
    // opened is now the general steps' to close.
    RTF_ALWAYS_INLINE void settleScan();
    RTF_ALWAYS_INLINE void prepareScanRun();
    RTF_ALWAYS_INLINE void followScan();
    RTF_ALWAYS_INLINE bool scanGoesOn();
    void forgetOwnGroups()
    {
        m_walk.ownGroups = 0;
        m_walk.opened = nullptr;
        m_walk.openedBefore = false;
    }
    // Whether content may go straight into the run: the rows are as deep as the paragraph, and no
    // character is half read.
    bool contentSettled() const
    {
        return (m_state.inNote || m_state.openRows == tableDepth(m_state.group.para)) && !unfinishedCharacter();
    }

    // groups and skips (control.cpp)
    bool openGroup(const Token &token);
    bool closeGroup();
    RTF_ALWAYS_INLINE bool closePlainGroup();
    bool closeOtherGroup();
    bool closeDestination(Destination closed);
    bool skipGroup(std::size_t depth);
    bool skipBinary(const Token &token);
    bool skipForUnicode(Token &token, bool &consumed);

    // control words and symbols (control.cpp)
    bool handleAction(const Word &word, const Token &token);
    RTF_ALWAYS_INLINE bool setFormatting(Action action, bool has, std::int32_t param);
    RTF_NEVER_INLINE bool destinationWord(Action action);
    RTF_NEVER_INLINE bool headerWord(const Word &word, const Token &token);
    RTF_NEVER_INLINE bool breakWord(Action action);
    RTF_NEVER_INLINE bool rowDefinitionWord(Action action, std::int32_t param);
    RTF_NEVER_INLINE bool cellOrRowEnd(Action action);
    RTF_NEVER_INLINE bool characterWord(const Word &word, const Token &token);
    bool handleSymbol(const Token &token);
    // Content of the body (text, a break, a character) belongs to a row when its paragraph is in a
    // table, and ends a row left open when it is not: rows are opened or closed before it until as
    // many are open as the paragraph is deep in tables. A note has no rows of its own. Inline: there
    // is nearly always nothing to do.
    RTF_ALWAYS_INLINE bool enterContent() { return m_state.group.destination != Destination::Text || reachContentDepth(); }
    RTF_ALWAYS_INLINE bool reachContentDepth()
    {
        return m_state.inNote || m_state.openRows == tableDepth(m_state.group.para) || reachDepth(tableDepth(m_state.group.para));
    }
    bool endRowIfOutside();
    bool breakParagraph();
    bool finishFont();
    void finishColor();

    // table rows (rows.cpp)
    bool rowProperty(const Word &word, const Token &token);
    bool borderSide(const Word &word);
    bool borderProperty(const Word &word, const Token &token);
    bool cellPadding(const Word &word, const Token &token);
    std::span<Border> bordersBeingWritten();
    bool rowPadding(const Word &word, const Token &token);
    bool nestedTableWord(Action action);
    bool endCellOrRow(bool cell, int depth);
    bool reachDepth(int depth);
    bool endRow();
    RowDefinition &definitionBeingWritten()
    {
        return m_state.group.destination == Destination::NestTableProps ? m_state.nestedDefinition : m_state.definition;
    }

    // lists (lists.cpp)
    bool listDestination(Destination destination);
    bool listWord(const Word &word, const Token &token);
    bool closeListGroup();
    bool finishListGroup(Destination closed, const ParaProps &para, const CharProps &chars);
    bool finishOverride();
    bool finishPn();
    ListLevel pnListLevel() const;
    bool listByte(unsigned char b);
    bool listUnicode(std::int32_t value);
    void listCodePoint(char32_t cp);
    // Before a paragraph's first content: tells the handler of the list item it begins, if any. The
    // text scan does not start while one is pending, and stops after the words that make one so.
    RTF_ALWAYS_INLINE bool startListItem() { return !m_state.lists.itemPending || tellListItem(); }
    bool tellListItem();
    void noteListFont(const FontEntry &font);
    SymbolFont symbolFontOf(int font) const;
    std::string decodeListText(const std::u32string &codes, int font, bool lengthFirst) const;
    // fields and notes (fields.cpp)
    bool fieldWord(Action action);
    bool noteWord(const Word &word, const Token &token);
    bool markGroup(const MarkedGroup &entry);
    bool markField();
    bool startInstruction();
    bool startResult();
    bool closeMarked();
    bool closeAllMarked();
    bool endInstruction();
    bool showValue(const MarkedGroup &field);
    bool noteMark();
    bool startNote();
    std::string noteNumber(NoteKind kind, int number) const;

    // paragraph and character formatting beyond the common words (format.cpp)
    bool formatWord(const Word &word, const Token &token);
    bool deliverTabStops();

    // pictures (pictures.cpp)
    bool readPicture();
    bool readPictureGroup(PictureInfo &info, PictureData &data);
    bool pictureWordAt(std::size_t &p, bool own, PictureInfo &info, PictureData &data);
    bool tellPicture(Destination destination, PictureInfo &info, std::string_view data);
    bool skipPictureAlternative();
    bool shapeWord(Action action);
    bool shapeLayout(const Word &word, const Token &token);

    Tokenizer m_tokenizer;
    Handler *m_handler;
    ReadOptions m_options;
    std::size_t m_limit = SIZE_MAX;    // readUntil() stops at the first step that starts here or later
    bool m_wantsCharProps;
    bool m_wantsLinks;
    bool m_wantsPictures;
    bool m_wideScan;                   // the scan's first stage is AVX2's
    Result m_result;
    ReaderState m_state;

    int m_cachedFont = -2;             // the font and document page m_cachedPage was found for
    int m_cachedDocumentPage = 0;
    int m_cachedPage = 0;
    // The font before it, and its page: text goes back and forth between two fonts all the time.
    int m_otherFont = -2;
    int m_otherDocumentPage = 0;
    int m_otherPage = 0;
    bool m_cachedPageScans = true;     // the text scan reads m_cachedPage (a page of one byte per character)
    const char16_t *m_cachedUpperHalf = nullptr;
    const std::uint32_t *m_cachedUtf8 = nullptr;   // codePageUtf8() of m_cachedPage
    struct PageTables {
        int page = -1;
        const char16_t *upperHalf = nullptr;
        const std::uint32_t *utf8 = nullptr;
        bool scans = true;
    };
    std::array<PageTables, 4> m_pageTables;   // the pages met last, replaced in turn
    std::size_t m_nextPageTable = 0;

    // Text not yet given to the handler, in a buffer of fixed size: it is handed on whenever it
    // holds RUN_LIMIT bytes, and one character never needs more than the slack beyond that.
    struct Run {
        std::unique_ptr<char[]> bytes{new char[RUN_LIMIT + RUN_SLACK]};
        std::size_t size = 0;

        char *data() { return bytes.get(); }
    };
    Run m_run;
    CharProps m_runProps;

    // Where the text scan is between its inner loop and the steps that call out (scan.cpp): the
    // first stage's mask of the 64 bytes from `base`, the UTF-8 table of the page while content is
    // settled, what contentSettled() said, and what the walk read for the step it stopped for.
    struct Walk {
        const unsigned char *base = nullptr;
        std::uint64_t mask = 0;
        const std::uint32_t *bytes = nullptr;
        const unsigned char *stop = nullptr;   // where the walk leaves the rest to the tokens
        std::size_t ownGroups = 0;
        bool settled = false;
        // '{' just before: the first opened group's end, or where the scan began and whether the
        // tokens had just opened one there
        const unsigned char *opened = nullptr;
        const unsigned char *began = nullptr;
        bool openedBefore = false;
        // the step's
        const unsigned char *word = nullptr;   // a word's backslash
        std::int32_t parameter = 0;            // \uN's
        unsigned char byte = 0;
    };
    Walk m_walk;
};

// One store, within the slack, whatever the character's length.
RTF_ALWAYS_INLINE void Reader::appendPoint(char32_t cp)
{
    if (m_run.size > RUN_LIMIT)
        flushText();
    m_run.size += writeUtf8(m_run.data() + m_run.size, cp);
}

// The state the text scan reads in: visible body text in a single-byte or UTF-8 code page, no
// fallback characters to skip, no \* group to decide. Text in a double-byte page or a symbol font is
// read by the tokens: that is decided here, once for a stretch of text, so that the scan has nothing
// more to ask of each byte. Rows still to be opened or closed are opened or closed by the scan before
// the content that needs them.
RTF_ALWAYS_INLINE bool Reader::scanApplies()
{
    return m_state.pendingSkip == 0 && m_state.group.destination == Destination::Text && !m_state.group.hidden && !m_state.ignorable
           && pageScans();
}

// Inline: most groups close in body text, where nothing but the state changes. One test for the
// rare groups whose end does more: a table's, a list's, a field's or a note's.
inline bool Reader::closeGroup()
{
    if ((m_state.group.destination != Destination::Text) | (m_state.group.marker != m_state.stack.back().marker)) [[unlikely]]
        return closeOtherGroup();
    return closePlainGroup();
}

// closeGroup() for a group known to be neither: body text, marking nothing.
RTF_ALWAYS_INLINE bool Reader::closePlainGroup()
{
    if (m_state.stack.size() == 1)
        m_state.documentPara = m_state.group.para;   // what a last paragraph without \par ends with
    m_state.group = m_state.stack.back();
    m_state.stack.pop_back();
    m_state.charsChanged = true;
    m_state.pendingSkip = 0;
    return m_result.status == Status::Ok;
}

// A word that sets character or paragraph formatting and does nothing else; \f only outside the
// font table, where it names the text's font. Returns false, touching nothing, for any other word.
// Inline, so that the text scan applies the most common words without handleAction().
RTF_ALWAYS_INLINE bool Reader::setFormatting(Action action, bool has, std::int32_t param)
{
    const bool on = !has || param != 0;
    CharProps &chars = m_state.group.chars;
    ParaProps &para = m_state.group.para;
    switch (action) {
    case Action::Font:
        if (m_state.group.destination == Destination::FontTable)
            return false;
        chars.font = has ? param : -1;
        break;
    case Action::Plain:
        chars = CharProps{};
        m_state.group.hidden = 0;
        break;
    case Action::FontSize:
        chars.fontSize = has && param > 0 ? std::min<std::int32_t>(param, MAX_HALF_POINTS) : 24;
        break;
    case Action::Bold:
        chars.bold = on;
        break;
    case Action::Italic:
        chars.italic = on;
        break;
    case Action::Underline:
        chars.underline = on;
        chars.underlineStyle = on ? UnderlineStyle::Single : UnderlineStyle::None;
        break;
    case Action::UnderlineNone:
        chars.underline = false;
        chars.underlineStyle = UnderlineStyle::None;
        break;
    case Action::Strike:
        chars.strike = on;
        break;
    case Action::Foreground:
        chars.foreground = colorIndex(has, param);
        break;
    case Action::Background:
        chars.background = colorIndex(has, param);
        break;
    case Action::Highlight:
        // \highlight0 takes the highlight away, unlike \cb0.
        chars.background = has && param > 0 ? param : -1;
        break;
    case Action::Super:
        chars.position = on ? VerticalPosition::Superscript : VerticalPosition::Baseline;
        break;
    case Action::Sub:
        chars.position = on ? VerticalPosition::Subscript : VerticalPosition::Baseline;
        break;
    case Action::NoSuperSub:
        chars.position = VerticalPosition::Baseline;
        break;
    case Action::Hidden:
        m_state.group.hidden = static_cast<std::uint8_t>(on ? m_state.group.hidden | HIDDEN_TEXT : m_state.group.hidden & ~HIDDEN_TEXT);
        break;
    case Action::Deleted:
        m_state.group.hidden = static_cast<std::uint8_t>(on ? m_state.group.hidden | HIDDEN_DELETED : m_state.group.hidden & ~HIDDEN_DELETED);
        break;

    case Action::Pard:
        para = ParaProps{};
        m_state.tabStops.clear();
        m_state.paragraphBorders = ParagraphBorders{};
        m_state.tab = TabStop{};
        return true;
    case Action::AlignLeft:
        para.alignment = Alignment::Left;
        return true;
    case Action::AlignCenter:
        para.alignment = Alignment::Center;
        return true;
    case Action::AlignRight:
        para.alignment = Alignment::Right;
        return true;
    case Action::AlignJustify:
        para.alignment = Alignment::Justify;
        return true;
    case Action::LeftIndent:
        para.leftIndent = clampTwips(param);
        return true;
    case Action::RightIndent:
        para.rightIndent = clampTwips(param);
        return true;
    case Action::FirstIndent:
        para.firstIndent = clampTwips(param);
        return true;
    case Action::SpaceBefore:
        para.spaceBefore = clampTwips(param);
        return true;
    case Action::SpaceAfter:
        para.spaceAfter = clampTwips(param);
        return true;
    case Action::InTable:
        para.inTable = on;
        return true;
    case Action::UnicodeSkip:
        m_state.group.unicodeSkip = has ? std::clamp<std::int32_t>(param, 0, MAX_UNICODE_SKIP) : 1;
        return true;
    default:
        return false;
    }
    m_state.charsChanged = true;
    return true;
}

} // namespace rtf::detail
