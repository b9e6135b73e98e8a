// The reader: a loop over tokens with an explicit stack of group state, so any nesting depth costs
// no native stack. Control words are looked up in one table and acted on in one switch; stretches
// of plain text and escapes are read by a scan that gives the same events as the tokens. Long
// documents may be read in parts by several threads (see "Reading in parts" below).
#include "rtfreader.h"

#include "rtfcodepages.h"
#include "rtftokenizer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <iterator>
#include <latch>
#include <optional>
#include <span>
#include <thread>
#include <type_traits>
#include <unordered_map>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace rtf {

namespace {

// ---------------------------------------------------------------------------------------------
// The control word table

enum class Action : std::uint8_t {
    // destinations
    SkipDestination, FontTable, ColorTable, TextDestination,
    // document and font table settings
    Rtf, Ansi, Mac, Pc, Pca, AnsiCodePage, DefaultFont, FontCharset, FontCodePage, FontFamilyWord,
    Red, Green, Blue,
    // character formatting
    Plain, Font, FontSize, Bold, Italic, Underline, UnderlineNone, Strike, Foreground, Background,
    Highlight, Super, Sub, NoSuperSub, Hidden,
    // paragraph formatting
    Pard, AlignLeft, AlignCenter, AlignRight, AlignJustify, LeftIndent, RightIndent, FirstIndent,
    SpaceBefore, SpaceAfter, InTable,
    // breaks and tables
    Par, Line, Tab, RowDefinition, CellBoundary, Cell, Row, NestedCell, NestedRow,
    // special characters and Unicode
    Character, Unicode, UnicodeSkip, Binary,
};

struct Word {
    std::string_view name;
    Action action;
    int value = 0;   // FontFamilyWord: the family; Character: the code point
};

// In alphabetical order for the reader's sake; the lookup hashes them.
constexpr Word WORDS[] = {
    {"annotation", Action::SkipDestination},
    {"ansi", Action::Ansi},
    {"ansicpg", Action::AnsiCodePage},
    {"atnauthor", Action::SkipDestination},
    {"atndate", Action::SkipDestination},
    {"atnicn", Action::SkipDestination},
    {"atnid", Action::SkipDestination},
    {"atnparent", Action::SkipDestination},
    {"atnref", Action::SkipDestination},
    {"atntime", Action::SkipDestination},
    {"atrfend", Action::SkipDestination},
    {"atrfstart", Action::SkipDestination},
    {"b", Action::Bold},
    {"bin", Action::Binary},
    {"bkmkend", Action::SkipDestination},
    {"bkmkstart", Action::SkipDestination},
    {"blue", Action::Blue},
    {"buptim", Action::SkipDestination},
    {"bullet", Action::Character, 0x2022},
    {"category", Action::SkipDestination},
    {"cb", Action::Background},
    {"cell", Action::Cell},
    {"cellx", Action::CellBoundary},
    {"cf", Action::Foreground},
    {"chcbpat", Action::Background},
    {"colorschememapping", Action::SkipDestination},
    {"colortbl", Action::ColorTable},
    {"comment", Action::SkipDestination},
    {"company", Action::SkipDestination},
    {"cpg", Action::FontCodePage},
    {"creatim", Action::SkipDestination},
    {"datafield", Action::SkipDestination},
    {"datastore", Action::SkipDestination},
    {"defchp", Action::SkipDestination},
    {"defpap", Action::SkipDestination},
    {"deff", Action::DefaultFont},
    {"do", Action::SkipDestination},
    {"doccomm", Action::SkipDestination},
    {"docvar", Action::SkipDestination},
    {"dptxbxtext", Action::SkipDestination},
    {"emdash", Action::Character, 0x2014},
    {"emspace", Action::Character, 0x2003},
    {"endash", Action::Character, 0x2013},
    {"enspace", Action::Character, 0x2002},
    {"f", Action::Font},
    {"falt", Action::SkipDestination},
    {"fbidi", Action::FontFamilyWord, static_cast<int>(FontFamily::Bidi)},
    {"fcharset", Action::FontCharset},
    {"fchars", Action::SkipDestination},
    {"fdecor", Action::FontFamilyWord, static_cast<int>(FontFamily::Decor)},
    {"ffdeftext", Action::SkipDestination},
    {"ffentrymcr", Action::SkipDestination},
    {"ffexitmcr", Action::SkipDestination},
    {"ffformat", Action::SkipDestination},
    {"ffhelptext", Action::SkipDestination},
    {"ffl", Action::SkipDestination},
    {"ffname", Action::SkipDestination},
    {"ffstattext", Action::SkipDestination},
    {"fi", Action::FirstIndent},
    {"filetbl", Action::SkipDestination},
    {"fldinst", Action::SkipDestination},
    {"fldrslt", Action::TextDestination},
    {"fmodern", Action::FontFamilyWord, static_cast<int>(FontFamily::Modern)},
    {"fnil", Action::FontFamilyWord, static_cast<int>(FontFamily::Nil)},
    {"fonttbl", Action::FontTable},
    {"footer", Action::SkipDestination},
    {"footerf", Action::SkipDestination},
    {"footerl", Action::SkipDestination},
    {"footerr", Action::SkipDestination},
    {"footnote", Action::SkipDestination},
    {"formfield", Action::SkipDestination},
    {"froman", Action::FontFamilyWord, static_cast<int>(FontFamily::Roman)},
    {"fs", Action::FontSize},
    {"fscript", Action::FontFamilyWord, static_cast<int>(FontFamily::Script)},
    {"fswiss", Action::FontFamilyWord, static_cast<int>(FontFamily::Swiss)},
    {"ftech", Action::FontFamilyWord, static_cast<int>(FontFamily::Tech)},
    {"ftncn", Action::SkipDestination},
    {"ftnsep", Action::SkipDestination},
    {"ftnsepc", Action::SkipDestination},
    {"generator", Action::SkipDestination},
    {"green", Action::Green},
    {"header", Action::SkipDestination},
    {"headerf", Action::SkipDestination},
    {"headerl", Action::SkipDestination},
    {"headerr", Action::SkipDestination},
    {"highlight", Action::Highlight},
    {"hlinkbase", Action::SkipDestination},
    {"i", Action::Italic},
    {"info", Action::SkipDestination},
    {"intbl", Action::InTable},
    {"keycode", Action::SkipDestination},
    {"keywords", Action::SkipDestination},
    {"latentstyles", Action::SkipDestination},
    {"lchars", Action::SkipDestination},
    {"ldblquote", Action::Character, 0x201C},
    {"levelnumbers", Action::SkipDestination},
    {"leveltext", Action::SkipDestination},
    {"lfolevel", Action::SkipDestination},
    {"li", Action::LeftIndent},
    {"lin", Action::LeftIndent},
    {"line", Action::Line},
    {"linkval", Action::SkipDestination},
    {"listoverridetable", Action::SkipDestination},
    {"listpicture", Action::SkipDestination},
    {"liststylename", Action::SkipDestination},
    {"listtable", Action::SkipDestination},
    {"lquote", Action::Character, 0x2018},
    {"ltrmark", Action::Character, 0x200E},
    {"mac", Action::Mac},
    {"manager", Action::SkipDestination},
    {"mhtmltag", Action::SkipDestination},
    {"mmathPr", Action::SkipDestination},
    {"nestcell", Action::NestedCell},
    {"nestrow", Action::NestedRow},
    {"nesttableprops", Action::SkipDestination},
    {"nextfile", Action::SkipDestination},
    {"nonesttables", Action::SkipDestination},
    {"nonshppict", Action::SkipDestination},
    {"nosupersub", Action::NoSuperSub},
    {"objalias", Action::SkipDestination},
    {"objclass", Action::SkipDestination},
    {"objdata", Action::SkipDestination},
    {"object", Action::SkipDestination},
    {"objname", Action::SkipDestination},
    {"objsect", Action::SkipDestination},
    {"objtime", Action::SkipDestination},
    {"oldcprops", Action::SkipDestination},
    {"oldpprops", Action::SkipDestination},
    {"oldsprops", Action::SkipDestination},
    {"oldtprops", Action::SkipDestination},
    {"operator", Action::SkipDestination},
    {"page", Action::Par},
    {"panose", Action::SkipDestination},
    {"par", Action::Par},
    {"pard", Action::Pard},
    {"password", Action::SkipDestination},
    {"passwordhash", Action::SkipDestination},
    {"pc", Action::Pc},
    {"pca", Action::Pca},
    {"pgdsctbl", Action::SkipDestination},
    {"picprop", Action::SkipDestination},
    {"pict", Action::SkipDestination},
    {"plain", Action::Plain},
    {"pn", Action::SkipDestination},
    {"pnseclvl", Action::SkipDestination},
    {"pntxta", Action::SkipDestination},
    {"pntxtb", Action::SkipDestination},
    {"printim", Action::SkipDestination},
    {"private", Action::SkipDestination},
    {"propname", Action::SkipDestination},
    {"protusertbl", Action::SkipDestination},
    {"pxe", Action::SkipDestination},
    {"qc", Action::AlignCenter},
    {"qd", Action::AlignJustify},
    {"qj", Action::AlignJustify},
    {"ql", Action::AlignLeft},
    {"qmspace", Action::Character, 0x2005},
    {"qr", Action::AlignRight},
    {"rdblquote", Action::Character, 0x201D},
    {"red", Action::Red},
    {"revtbl", Action::SkipDestination},
    {"ri", Action::RightIndent},
    {"rin", Action::RightIndent},
    {"row", Action::Row},
    {"rquote", Action::Character, 0x2019},
    {"rsidtbl", Action::SkipDestination},
    {"rtf", Action::Rtf},
    {"rtlmark", Action::Character, 0x200F},
    {"rxe", Action::SkipDestination},
    {"sa", Action::SpaceAfter},
    {"sb", Action::SpaceBefore},
    {"sect", Action::Par},
    {"shp", Action::SkipDestination},
    {"shpgrp", Action::SkipDestination},
    {"shpinst", Action::SkipDestination},
    {"shppict", Action::SkipDestination},
    {"shptxt", Action::SkipDestination},
    {"sn", Action::SkipDestination},
    {"sp", Action::SkipDestination},
    {"staticval", Action::SkipDestination},
    {"strike", Action::Strike},
    {"striked", Action::Strike},
    {"stylesheet", Action::SkipDestination},
    {"sub", Action::Sub},
    {"subject", Action::SkipDestination},
    {"super", Action::Super},
    {"sv", Action::SkipDestination},
    {"tab", Action::Tab},
    {"tc", Action::SkipDestination},
    {"template", Action::SkipDestination},
    {"themedata", Action::SkipDestination},
    {"title", Action::SkipDestination},
    {"trowd", Action::RowDefinition},
    {"txe", Action::SkipDestination},
    {"u", Action::Unicode},
    {"uc", Action::UnicodeSkip},
    {"ul", Action::Underline},
    {"uld", Action::Underline},
    {"uldash", Action::Underline},
    {"uldashd", Action::Underline},
    {"uldashdd", Action::Underline},
    {"uldb", Action::Underline},
    {"ulhwave", Action::Underline},
    {"ulldash", Action::Underline},
    {"ulnone", Action::UnderlineNone},
    {"ulth", Action::Underline},
    {"ulthd", Action::Underline},
    {"ulthdash", Action::Underline},
    {"ulthdashd", Action::Underline},
    {"ulthdashdd", Action::Underline},
    {"ulthldash", Action::Underline},
    {"ululdbwave", Action::Underline},
    {"ulw", Action::Underline},
    {"ulwave", Action::Underline},
    {"userprops", Action::SkipDestination},
    {"v", Action::Hidden},
    {"wgrffmtfilter", Action::SkipDestination},
    {"windowcaption", Action::SkipDestination},
    {"writereservation", Action::SkipDestination},
    {"writereservhash", Action::SkipDestination},
    {"xe", Action::SkipDestination},
    {"xform", Action::SkipDestination},
    {"xmlattrname", Action::SkipDestination},
    {"xmlattrvalue", Action::SkipDestination},
    {"xmlclose", Action::SkipDestination},
    {"xmlname", Action::SkipDestination},
    {"xmlnstbl", Action::SkipDestination},
    {"xmlopen", Action::SkipDestination},
    {"zwbo", Action::Character, 0x200B},
    {"zwj", Action::Character, 0x200D},
    {"zwnj", Action::Character, 0x200C},
};

// The table as an open-addressing hash: a lookup hashes the name once and compares it with one
// entry, or a few when names collide.
struct WordIndex {
    static constexpr std::size_t SLOTS = 1024;   // a power of two, about four times the words
    std::array<std::int16_t, SLOTS> slots{};
    std::array<std::uint32_t, SLOTS> hashes{};   // the full hash of the word in each slot

    constexpr WordIndex()
    {
        slots.fill(-1);
        hashes.fill(0);
        for (std::size_t i = 0; i < std::size(WORDS); ++i) {
            const std::uint32_t hash = wordHash(WORDS[i].name);
            std::size_t slot = hash & (SLOTS - 1);
            while (slots[slot] >= 0)
                slot = (slot + 1) & (SLOTS - 1);
            slots[slot] = static_cast<std::int16_t>(i);
            hashes[slot] = hash;
        }
    }

    // `hash` is wordHash(name). The stored hash rules out nearly every other name before a byte
    // of it is compared.
    const Word *find(std::string_view name, std::uint32_t hash) const
    {
        for (std::size_t slot = hash & (SLOTS - 1);; slot = (slot + 1) & (SLOTS - 1)) {
            const int index = slots[slot];
            if (index < 0)
                return nullptr;
            if (hashes[slot] == hash && sameName(WORDS[index].name, name))
                return &WORDS[index];
        }
    }

    // Names are a few letters long, and of every length: a loop over the letters mispredicts its
    // end at nearly every word, so the short ones are compared in a fixed number of steps. Three
    // letters are covered by the first, middle and last; four to eight by two overlapping words.
    static bool sameName(std::string_view a, std::string_view b)
    {
        const std::size_t n = a.size();
        if (n != b.size())
            return false;
        if (n == 0)
            return true;
        if (n < 4)
            return ((a[0] ^ b[0]) | (a[n / 2] ^ b[n / 2]) | (a[n - 1] ^ b[n - 1])) == 0;
        if (n <= 8) {
            const auto word = [](std::string_view s, std::size_t at) {
                std::uint32_t w;
                std::memcpy(&w, s.data() + at, 4);
                return w;
            };
            return ((word(a, 0) ^ word(b, 0)) | (word(a, n - 4) ^ word(b, n - 4))) == 0;
        }
        return std::memcmp(a.data(), b.data(), n) == 0;
    }
};

static_assert(std::size(WORDS) < WordIndex::SLOTS / 2, "the hash needs free slots to stay fast");

// Built when the program is compiled, so that no process pays for it at start.
constexpr WordIndex WORD_INDEX;

// Character formatting that touches neither the code page nor what is visible.
constexpr bool changesLookOnly(Action action)
{
    switch (action) {
    case Action::FontSize:
    case Action::Bold:
    case Action::Italic:
    case Action::Underline:
    case Action::UnderlineNone:
    case Action::Strike:
    case Action::Foreground:
    case Action::Background:
    case Action::Highlight:
    case Action::Super:
    case Action::Sub:
    case Action::NoSuperSub:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Group state

enum class Destination : std::uint8_t { Text, FontTable, ColorTable };

struct GroupState {
    CharProps chars;
    ParaProps para;
    Destination destination = Destination::Text;
    bool hidden = false;
    int unicodeSkip = 1;    // \uc: characters to skip after each \u

    bool operator==(const GroupState &) const = default;
};

// Bounds for lengths in twips and for font sizes, far beyond any page, so arithmetic on them in a
// handler cannot overflow.
constexpr int MAX_TWIPS = 31680 * 20;
constexpr int MAX_HALF_POINTS = 32767;
// Word allows 63 cells in a row; the bound only keeps a hostile row definition from asking a
// handler for millions of columns.
constexpr int MAX_ROW_CELLS = 1000;
// Text is handed to the handler at least every this many bytes, so that a long document in one
// format never sits in memory twice.
constexpr std::size_t RUN_LIMIT = 64 * 1024;
// How far a reader goes between telling how much of the input it has passed.
constexpr std::size_t PASSED_STEP = 256 * 1024;
// \ucN larger than this would only skip up to the group's end anyway.
constexpr int MAX_UNICODE_SKIP = 1 << 16;

int clampTwips(std::int32_t value)
{
    return std::clamp<std::int32_t>(value, -MAX_TWIPS, MAX_TWIPS);
}

// Writes `cp` in UTF-8 to `out` (room for four bytes) and returns the number of bytes written.
std::size_t encodeUtf8(char *out, char32_t cp)
{
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

void appendUtf8(std::string &out, char32_t cp)
{
    char bytes[4];
    out.append(bytes, encodeUtf8(bytes, cp));
}

// Marks the bytes of eight (read little-endian) that are not printable plain ASCII: control bytes,
// DEL, 8-bit bytes, and \\ { }. Each test sets a byte's high bit where it matches, and may also
// set it in bytes after a match, never before: the lowest mark is exact, the rest are not.
std::uint64_t needsLook(std::uint64_t x)
{
    constexpr std::uint64_t ONES = 0x0101010101010101ULL;
    constexpr std::uint64_t HIGH = 0x8080808080808080ULL;
    const auto zeroByte = [](std::uint64_t v) { return (v - ONES) & ~v & HIGH; };
    const std::uint64_t below = (x - ONES * 0x20) & ~x & HIGH;
    return ((x & HIGH) | below | zeroByte(x ^ (ONES * '\\')) | zeroByte(x ^ (ONES * '{')) | zeroByte(x ^ (ONES * '}'))
            | zeroByte(x ^ (ONES * 0x7F)));
}

#ifdef __SSE2__
// The same test for sixteen bytes at once, exact for every byte: bit i is set when byte i is not
// printable plain ASCII. Bytes from 0x80 up are negative as signed bytes, so one comparison
// rules out both the control bytes and the 8-bit ones.
unsigned needsLook16(__m128i x)
{
    const __m128i printable = _mm_cmpgt_epi8(x, _mm_set1_epi8(0x1F));
    const __m128i special = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\\')), _mm_cmpeq_epi8(x, _mm_set1_epi8('{'))),
        _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('}')), _mm_cmpeq_epi8(x, _mm_set1_epi8(0x7F))));
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(special, printable))) & 0xFFFFu;
}
#endif

// The first brace or backslash at or after `from` and before `until`; `until` when there is none.
// Nothing else opens or closes a group or starts a token that could: skipping a group, or counting
// depths, needs to look at no other byte.
std::size_t nextMark(const unsigned char *data, std::size_t from, std::size_t until)
{
    std::size_t p = from;
#ifdef __SSE2__
    const __m128i open = _mm_set1_epi8('{');
    const __m128i close = _mm_set1_epi8('}');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; p < until && until - p >= 16; p += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + p));
        const __m128i marks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, open), _mm_cmpeq_epi8(chunk, close)),
                                           _mm_cmpeq_epi8(chunk, backslash));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(marks));
        if (mask != 0)
            return p + static_cast<std::size_t>(std::countr_zero(mask));
    }
#endif
    while (p < until && data[p] != '{' && data[p] != '}' && data[p] != '\\')
        ++p;
    return p;
}

// Control characters other than the tab carry no text in RTF (line ends are \par and \line).
bool isDroppedControl(char32_t cp)
{
    return (cp < 0x20 && cp != '\t') || cp == 0x7F;
}

// ---------------------------------------------------------------------------------------------
// The reader

class Reader {
public:
    Reader(std::string_view input, Handler &handler, const ReadOptions &options)
        : m_tokens(input), m_handler(&handler), m_options(options), m_wantsCharProps(handler.wantsCharProps())
    {
    }

    Result run()
    {
        if (!begin())
            return m_result;
        if (m_options.passed) {
            while (readUntil(position() + PASSED_STEP))
                m_options.passed(position());
        } else {
            readUntil(SIZE_MAX);
        }
        return finish();
    }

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

    // Whether a reader at this point would go on exactly as `other` at its point: the same place
    // and every piece of state that steers reading (not the caches, not text already handed on).
    bool sameState(const Reader &other) const;
    std::size_t position() const { return m_tokens.position(); }
    std::string_view input() const { return m_tokens.input(); }
    std::size_t depth() const { return m_stack.size(); }
    bool wantsCharProps() const { return m_wantsCharProps; }
    const Result &result() const { return m_result; }
    void setHandler(Handler &handler) { m_handler = &handler; }
    // A guess at the state at `offset`: this reader's groups and properties, nothing pending.
    void guessAt(std::size_t offset)
    {
        m_tokens.setPosition(offset);
        m_justOpened = m_ignorable = false;
        m_pendingSkip = 0;
        m_highSurrogate = 0;
        m_utf8Needed = m_utf8Length = 0;
        m_utf8Point = 0;
        m_run.size = 0;
        m_charsChanged = true;
    }

private:
    // Returns false when reading must stop (an error or the handler's wish); m_result says which.
    bool handleToken(const Token &token);
    bool handleWord(const Token &token);
    bool handleSymbol(const Token &token);
    bool handleAction(const Word &word, const Token &token);
    RTF_ALWAYS_INLINE bool setFormatting(Action action, bool has, std::int32_t param);
    bool openGroup(const Token &token);
    bool closeGroup();
    bool closeTable(Destination closed);
    bool skipGroup(std::size_t depth);
    bool skipBinary(const Token &token);
    bool skipForUnicode(Token &token, bool &consumed);
    RTF_ALWAYS_INLINE bool scanApplies();
    RTF_NEVER_INLINE bool scanText();
    bool scanUnicode(std::size_t &p);
    void prepareRun()
    {
        // A handler that ignores the properties keeps its run going: only its first text needs them.
        m_charsChanged = false;
        if (m_run.size == 0 || m_wantsCharProps)
            startRun();
    }
    void startRun();
    RTF_ALWAYS_INLINE void appendPoint(char32_t cp);

    void textBytes(std::string_view bytes);
    void byte(unsigned char b);
    void codePoint(char32_t cp);
    void unicode(std::int32_t value);
    void settle();

    bool flushText();
    bool startRowIfNeeded();
    bool endRowIfOutside();
    bool breakParagraph();
    void finishFont();
    void finishColor();

    RTF_ALWAYS_INLINE int codePage()
    {
        if (m_state.destination != Destination::FontTable && m_cachedDocumentPage == m_documentCodePage
            && m_cachedFont == (m_state.chars.font >= 0 ? m_state.chars.font : m_defaultFont))
            return m_cachedPage;
        return lookUpCodePage();
    }
    int lookUpCodePage();
    // A character begun and not finished: the first half of a surrogate pair, or of a UTF-8
    // sequence. One test for both, as the scan asks before every piece of text.
    bool halfDone() const { return (m_highSurrogate | static_cast<char32_t>(m_utf8Needed)) != 0; }
    bool call(int value);
    bool fail(Status status, std::size_t offset);

    Tokenizer m_tokens;
    Handler *m_handler;
    ReadOptions m_options;
    std::size_t m_limit = SIZE_MAX;    // readUntil() stops at the first step that starts here or later
    bool m_wantsCharProps;
    Result m_result;

    std::vector<GroupState> m_stack;   // enclosing groups; m_state is the innermost one
    GroupState m_state;
    bool m_justOpened = false;         // the last token was '{', so \* may follow
    bool m_ignorable = false;          // \* right after '{': skip the group unless its word is known

    int m_documentCodePage = CODE_PAGE_DEFAULT;
    int m_defaultFont = -1;
    std::unordered_map<int, int> m_fontCodePages;   // font index -> code page, 0: the document's
    int m_cachedFont = -2;             // the font and document page m_cachedPage was found for
    int m_cachedDocumentPage = 0;
    int m_cachedPage = 0;
    const char16_t *m_cachedUpperHalf = nullptr;
    const std::uint32_t *m_cachedUtf8 = nullptr;   // codePageUtf8() of m_cachedPage
    struct PageTables {
        int page = -1;
        const char16_t *upperHalf = nullptr;
        const std::uint32_t *utf8 = nullptr;
    };
    std::array<PageTables, 4> m_pageTables;   // the pages met last, replaced in turn
    std::size_t m_nextPageTable = 0;

    // Text not yet given to the handler, in a buffer of fixed size: it is handed on whenever it
    // holds RUN_LIMIT bytes, and one character never needs more than the slack beyond that. A copy
    // of a reader copies only the text held, so copies made between runs cost no buffer's worth.
    struct Run {
        std::unique_ptr<char[]> bytes{new char[RUN_LIMIT + 8]};
        std::size_t size = 0;

        Run() = default;
        Run(const Run &other) : size(other.size) { std::memcpy(bytes.get(), other.bytes.get(), size); }
        Run &operator=(const Run &) = delete;
        Run(Run &&) = default;
        Run &operator=(Run &&) = default;
        char *data() { return bytes.get(); }
    };
    Run m_run;
    CharProps m_runProps;
    bool m_charsChanged = true;        // the character state may differ from m_runProps
    bool m_paragraphOpen = false;      // something since the last paragraph end

    int m_pendingSkip = 0;             // characters still to skip after a \u
    char32_t m_highSurrogate = 0;      // the first half of a pair, waiting for the second
    char32_t m_utf8Point = 0;          // a raw UTF-8 sequence being put together
    int m_utf8Needed = 0;
    int m_utf8Length = 0;

    FontEntry m_font;                  // the font table entry being read
    bool m_fontOpen = false;
    bool m_fontHasCodePage = false;
    std::vector<Color> m_colors;
    Color m_color;

    ParaProps m_documentPara;          // the document group's paragraph state when it closed
    int m_rowCells = 0;                // \cellx marks of the current row definition
    bool m_rowOpen = false;
};

bool Reader::call(int value)
{
    if (value == 0)
        return true;
    m_result.status = Status::Stopped;
    m_result.handlerValue = value;
    m_result.offset = m_tokens.position();
    return false;
}

bool Reader::fail(Status status, std::size_t offset)
{
    m_result.status = status;
    m_result.offset = offset;
    return false;
}

int Reader::lookUpCodePage()
{
    // A font's name is written in its own code page, except that the Symbol font's name is not
    // drawn with its own glyphs.
    if (m_state.destination == Destination::FontTable && m_fontOpen)
        return m_font.codePage && m_font.codePage != CODE_PAGE_SYMBOL ? m_font.codePage : m_documentCodePage;
    const int font = m_state.chars.font >= 0 ? m_state.chars.font : m_defaultFont;
    if (font != m_cachedFont || m_documentCodePage != m_cachedDocumentPage) {
        const auto found = m_fontCodePages.find(font);
        const int page = found != m_fontCodePages.end() && found->second ? found->second : m_documentCodePage;
        m_cachedFont = font;
        m_cachedDocumentPage = m_documentCodePage;
        // Text that changes between two fonts changes the page back and forth, but only a change
        // of page needs its table looked up.
        if (page != m_cachedPage) {
            // Documents switch between a few fonts all the time: the pages met last are kept, so
            // the tables are searched for only once per page.
            PageTables *known = std::find_if(m_pageTables.begin(), m_pageTables.end(),
                                             [page](const PageTables &entry) { return entry.page == page; });
            if (known == m_pageTables.end()) {
                known = &m_pageTables[m_nextPageTable];
                m_nextPageTable = (m_nextPageTable + 1) % m_pageTables.size();
                *known = PageTables{page, codePageUpperHalf(page), codePageUtf8(page)};
            }
            m_cachedUpperHalf = known->upperHalf;
            m_cachedUtf8 = known->utf8;
        }
        m_cachedPage = page;
    }
    return m_cachedPage;
}

// ---- text

void Reader::settle()
{
    if (m_highSurrogate) {
        m_highSurrogate = 0;
        codePoint(0xFFFD);
    }
    if (m_utf8Needed) {
        m_utf8Needed = 0;
        codePoint(0xFFFD);
    }
}

void Reader::codePoint(char32_t cp)
{
    if (isDroppedControl(cp))
        return;
    switch (m_state.destination) {
    case Destination::Text:
        if (m_state.hidden)
            return;
        if (m_charsChanged)
            prepareRun();
        appendPoint(cp);
        m_paragraphOpen = true;
        return;
    case Destination::FontTable:
        if (m_fontOpen)
            appendUtf8(m_font.name, cp);
        return;
    case Destination::ColorTable:
        return;
    }
}

// Text with other character properties than the run so far starts a run of its own.
void Reader::startRun()
{
    CharProps props = m_state.chars;
    if (props.font < 0)
        props.font = m_defaultFont;
    if (m_run.size && !(props == m_runProps))
        flushText();
    m_runProps = props;
}

void Reader::byte(unsigned char b)
{
    const int page = codePage();
    if (page == CODE_PAGE_UTF8) {
        if (m_highSurrogate) {
            m_highSurrogate = 0;
            codePoint(0xFFFD);
        }
        if (m_utf8Needed) {
            if ((b & 0xC0) == 0x80) {
                m_utf8Point = (m_utf8Point << 6) | (b & 0x3F);
                if (--m_utf8Needed == 0) {
                    const char32_t cp = m_utf8Point;
                    const bool overlong = (m_utf8Length == 2 && cp < 0x80) || (m_utf8Length == 3 && cp < 0x800)
                                          || (m_utf8Length == 4 && cp < 0x10000);
                    const bool invalid = overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF);
                    codePoint(invalid ? 0xFFFD : cp);
                }
                return;
            }
            m_utf8Needed = 0;
            codePoint(0xFFFD);
        }
        if (b < 0x80) {
            codePoint(b);
        } else if (b >= 0xC2 && b <= 0xDF) {
            m_utf8Point = b & 0x1F;
            m_utf8Needed = 1;
            m_utf8Length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            m_utf8Point = b & 0x0F;
            m_utf8Needed = 2;
            m_utf8Length = 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            m_utf8Point = b & 0x07;
            m_utf8Needed = 3;
            m_utf8Length = 4;
        } else {
            codePoint(0xFFFD);
        }
        return;
    }
    if (m_highSurrogate || m_utf8Needed)
        settle();
    if (b < 0x80 && page != CODE_PAGE_SYMBOL)
        codePoint(b);
    else if (page == m_cachedPage && m_cachedUpperHalf)
        codePoint(m_cachedUpperHalf[b - 0x80]);
    else
        codePoint(decodeByte(page, b));
}

void Reader::textBytes(std::string_view bytes)
{
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (m_state.destination == Destination::FontTable && b == ';') {
            finishFont();
            continue;
        }
        if (m_state.destination == Destination::ColorTable) {
            if (b == ';')
                finishColor();
            continue;
        }
        byte(b);
    }
}

void Reader::unicode(std::int32_t value)
{
    std::int64_t cp = value;
    if (cp < 0)
        cp += 65536;
    if (cp < 0 || cp > 0x10FFFF) {
        settle();
        codePoint(0xFFFD);
        return;
    }
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        settle();
        m_highSurrogate = static_cast<char32_t>(cp);
        return;
    }
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
        if (m_highSurrogate) {
            const char32_t full = 0x10000 + ((m_highSurrogate - 0xD800) << 10) + (static_cast<char32_t>(cp) - 0xDC00);
            m_highSurrogate = 0;
            codePoint(full);
        } else {
            settle();
            codePoint(0xFFFD);
        }
        return;
    }
    settle();
    // Word writes Symbol font characters in the private area at U+F020 to U+F0FF.
    if (cp >= 0xF020 && cp <= 0xF0FF && codePage() == CODE_PAGE_SYMBOL) {
        codePoint(symbolToUnicode(static_cast<unsigned char>(cp - 0xF000)));
        return;
    }
    codePoint(static_cast<char32_t>(cp));
}

bool Reader::flushText()
{
    if (m_run.size == 0)
        return true;
    const std::string_view run(m_run.data(), m_run.size);
    m_run.size = 0;
    if (m_result.status == Status::Stopped)
        return false;   // the handler asked for nothing more
    return call(m_handler->text(run, m_runProps));
}

RTF_ALWAYS_INLINE void Reader::appendPoint(char32_t cp)
{
    if (m_run.size > RUN_LIMIT)
        flushText();
    if constexpr (std::endian::native == std::endian::little) {
        // Every form is stored as one word, within the slack; only its length is chosen by branches.
        const std::uint32_t c = cp;
        std::uint32_t bytes;
        std::size_t length;
        if (c < 0x80) {
            bytes = c;
            length = 1;
        } else if (c < 0x800) {
            bytes = (0xC0 | c >> 6) | (0x80 | (c & 0x3F)) << 8;
            length = 2;
        } else if (c < 0x10000) {
            bytes = (0xE0 | c >> 12) | (0x80 | ((c >> 6) & 0x3F)) << 8 | (0x80 | (c & 0x3F)) << 16;
            length = 3;
        } else {
            bytes = (0xF0 | c >> 18) | (0x80 | ((c >> 12) & 0x3F)) << 8 | (0x80 | ((c >> 6) & 0x3F)) << 16
                    | (0x80 | (c & 0x3F)) << 24;
            length = 4;
        }
        std::memcpy(m_run.data() + m_run.size, &bytes, 4);
        m_run.size += length;
    } else {
        m_run.size += encodeUtf8(m_run.data() + m_run.size, cp);
    }
}

// The state the text scan reads in: visible body text in a single-byte or UTF-8 code page, no
// fallback characters to skip, no \* group to decide, no row to open or close first.
RTF_ALWAYS_INLINE bool Reader::scanApplies()
{
    return m_pendingSkip == 0 && m_state.destination == Destination::Text && !m_state.hidden && !m_ignorable
           && m_rowOpen == m_state.para.inTable && codePage() != CODE_PAGE_SYMBOL;
}

// The text scan: reads plain text, \'hh, \uN with a one-character fallback, and the escaped
// \\ \{ \} straight from the bytes into the run, exactly as the token-by-token path would. Braces
// and control words met on the way are handed to the same group and word handling as their tokens
// would be, and the scan goes on while the state still allows it; it stops at anything else
// (control symbols, the document's own closing brace, a state that is not plain visible text) and
// leaves it to the tokens. Most of a real document is such text, and this is where reading it
// costs little. Returns false when reading must stop.
bool Reader::scanText()
{
    const std::string_view input = m_tokens.input();
    const auto *data = reinterpret_cast<const unsigned char *>(input.data());
    const std::size_t size = input.size();
    std::size_t p = m_tokens.position();
    // Bare CR and LF are no tokens: "{\r\n\*" still opens with \*.
    bool opened = m_justOpened;

    // The code page and the run are settled whenever a group or word may have changed them; bytes
    // of a single-byte page are then decoded right here.
    // The page's bytes are copied from its ready-made UTF-8 table, one store whatever their length
    // (entries are laid out for a little-endian store; elsewhere byte() does the work).
    const std::uint32_t *utf8 = nullptr;
    const auto settleState = [&]() RTF_ALWAYS_INLINE_LAMBDA {
        const int page = codePage();
        utf8 = std::endian::native == std::endian::little && page != CODE_PAGE_UTF8 && page == m_cachedPage
                   ? m_cachedUtf8
                   : nullptr;
        if (m_charsChanged)
            prepareRun();
    };
    settleState();
    const auto decoded = [&](unsigned char b) {
        if (!utf8 || halfDone()) {
            byte(b);
            return;
        }
        if (m_run.size > RUN_LIMIT)
            flushText();
        const std::uint32_t entry = utf8[b];
        std::memcpy(m_run.data() + m_run.size, &entry, 4);   // within the slack
        const std::size_t length = entry >> 24;
        m_run.size += length;
        m_paragraphOpen |= length != 0;
    };

    const std::size_t until = std::min(size, m_limit);
    while (p < until) {
        const unsigned char c = data[p];
        if (BYTE_CLASSES.printable[c]) {
            opened = false;
            if (halfDone()) {
                byte(c);   // settles what is pending exactly as one byte at a time would
                ++p;
                continue;
            }
#ifdef __SSE2__
            // Most runs between escapes are shorter than sixteen bytes: where sixteen can be read and
            // stored, one step copies the run whole, with nothing to work out first.
            if (m_run.size <= RUN_LIMIT - 8 && size - p >= 16) {
                const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + p));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(m_run.data() + m_run.size), chunk);   // within the slack
                const unsigned marks = needsLook16(chunk);
                if (marks != 0) {
                    const auto plain = static_cast<std::size_t>(std::countr_zero(marks));
                    m_run.size += plain;
                    p += plain;
                    m_paragraphOpen = true;
                    continue;
                }
            }
#endif
            // Printable ASCII is copied as it is, eight bytes at a time while none of them needs a
            // second look, then byte by byte up to the next byte that does.
            if (m_run.size >= RUN_LIMIT)
                flushText();
            char *out = m_run.data();
            std::size_t n = m_run.size;
            const std::size_t room = RUN_LIMIT + 8 - n;
            const std::size_t stop = size - p < room ? size : p + room;
            bool found = false;   // p is at the first byte that needs a look
#ifdef __SSE2__
            while (p + 16 <= stop) {
                const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + p));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + n), chunk);   // within the room
                const unsigned marks = needsLook16(chunk);
                if (marks == 0) {
                    n += 16;
                    p += 16;
                    continue;
                }
                const auto plain = static_cast<std::size_t>(std::countr_zero(marks));
                n += plain;
                p += plain;
                found = true;
                break;
            }
#endif
            while (!found && p + 8 <= stop) {
                std::uint64_t chunk;
                std::memcpy(&chunk, data + p, 8);
                const std::uint64_t marks = needsLook(chunk);
                std::memcpy(out + n, &chunk, 8);   // the room has the slack for it
                if (marks == 0) {
                    n += 8;
                    p += 8;
                    continue;
                }
                if constexpr (std::endian::native == std::endian::little) {
                    const std::size_t plain = static_cast<std::size_t>(std::countr_zero(marks)) / 8;
                    n += plain;
                    p += plain;
                    found = true;
                }
                break;
            }
            while (!found && p < stop && BYTE_CLASSES.printable[data[p]])
                out[n++] = static_cast<char>(data[p++]);
            m_run.size = n;
            m_paragraphOpen = true;
            continue;
        }
        // Escapes are the most common bytes here after plain text: they are told apart first.
        if (c != '\\') {
            if (c == '\r' || c == '\n') {
                ++p;
                continue;
            }
            if (c == '{') {
                if (m_stack.size() >= MAX_GROUP_DEPTH)
                    break;   // the tokens report it
                m_stack.push_back(m_state);
                opened = true;
                ++p;
                continue;
            }
            if (c == '}') {
                if (m_stack.size() < 2)
                    break;   // the document's own group ends by the tokens
                opened = false;
                m_tokens.setPosition(++p);
                if (!closeGroup())
                    return false;
                if (!scanApplies())
                    break;
                settleState();
                continue;
            }
            opened = false;
            decoded(c);   // 8-bit text and control bytes
            ++p;
            continue;
        }
        if (p + 1 >= size)
            break;
        const unsigned char next = data[p + 1];
        if (next == '\'') {
            // Both digits or neither: a cut-off escape is the tokens' to report.
            const bool whole = size - p >= 4;
            const int high = whole ? BYTE_CLASSES.hex[data[p + 2]] : -1;
            const int low = whole ? BYTE_CLASSES.hex[data[p + 3]] : -1;
            if (high < 0 || low < 0)
                break;
            opened = false;
            decoded(static_cast<unsigned char>(high * 16 + low));
            p += 4;
            continue;
        }
        if (next == 'u' && scanUnicode(p)) {
            opened = false;
            if (m_pendingSkip)
                break;   // a fallback the tokens skip
            continue;
        }
        if (next == '\\' || next == '{' || next == '}') {
            opened = false;
            byte(next);
            p += 2;
            continue;
        }
        if (!(BYTE_CLASSES.kind[next] & ByteClasses::Letter))
            break;   // other control symbols
        // Any other control word, exactly as its token would be handled (no \* is pending here).
        // Unknown words and those that change only how characters look leave the scan's state as
        // it was: only the run may need preparing again.
        opened = false;
        const Token token = m_tokens.wordAt(p);
        const Word *word = token.overlong ? nullptr : WORD_INDEX.find(token.text, token.hash);
        if (!word) {
            p = m_tokens.position();
            if (m_charsChanged)
                prepareRun();
            continue;
        }
        if (setFormatting(word->action, token.hasParameter, token.parameter)) {
            p = m_tokens.position();
            if (changesLookOnly(word->action)) {
                prepareRun();
                continue;
            }
            if (!scanApplies())
                break;
            settleState();
            continue;
        }
        if (!handleAction(*word, token)) {
            m_justOpened = false;
            return false;
        }
        p = m_tokens.position();
        if (!scanApplies())
            break;
        settleState();
    }
    m_justOpened = opened;
    m_tokens.setPosition(p);
    return true;
}

// \uN at `p`: the word "u" with a parameter, nothing else ("\uc1", "\ul" are other words). Reads
// it and a fallback of one plain byte or one \'hh, moving `p` past them, and sets m_pendingSkip
// when the fallback is left to the tokens; returns false, touching nothing, when it is no such \uN.
bool Reader::scanUnicode(std::size_t &p)
{
    const std::string_view input = m_tokens.input();
    const auto *data = reinterpret_cast<const unsigned char *>(input.data());
    const std::size_t size = input.size();
    if (p + 2 >= size)
        return false;
    std::size_t q = p + 2;
    const bool negative = data[q] == '-';
    if (negative)
        ++q;
    if (q >= size || !(BYTE_CLASSES.kind[data[q]] & ByteClasses::Digit))
        return false;
    std::int64_t value = 0;

    // The rest, once the digits are read: with `roomy`, twenty bytes follow their start, so that
    // the space after them and a \'hh fallback are read without a check for the input's end.
    const auto rest = [&](auto roomy) {
        constexpr bool ROOMY = decltype(roomy)::value;
        if ((ROOMY || q < size) && data[q] == ' ')
            ++q;
        // The common case, a character that needs none of unicode()'s care (no surrogate, nothing
        // pending, no control character; the scan never runs in the Symbol font), goes straight in.
        std::int64_t point = negative ? -value : value;
        if (point < 0)
            point += 65536;
        if (point >= 0x20 && point != 0x7F && (point < 0xD800 || point > 0xDFFF) && point <= 0x10FFFF
            && !halfDone()) {
            appendPoint(static_cast<char32_t>(point));
            m_paragraphOpen = true;
        } else {
            unicode(static_cast<std::int32_t>(negative ? -value : value));
        }
        p = q;
        // The fallback: one \'hh or one plain byte is skipped here; anything else by the tokens.
        const int skip = m_state.unicodeSkip;
        if (skip == 0)
            return true;
        if (skip == 1) {
            if constexpr (ROOMY && std::endian::native == std::endian::little) {
                // Writers nearly always give \'3f, a question mark, as the fallback: one comparison.
                constexpr std::uint32_t QUESTION_MARK = '\\' | '\'' << 8 | '3' << 16 | std::uint32_t{'f'} << 24;
                std::uint32_t next4;
                std::memcpy(&next4, data + p, 4);
                if (next4 == QUESTION_MARK) {
                    p += 4;
                    return true;
                }
            }
            if ((ROOMY || p + 3 < size) && data[p] == '\\' && data[p + 1] == '\''
                && BYTE_CLASSES.hex[data[p + 2]] >= 0 && BYTE_CLASSES.hex[data[p + 3]] >= 0) {
                p += 4;
                return true;
            }
            if ((ROOMY || p < size) && BYTE_CLASSES.kind[data[p]] != ByteClasses::EndsText) {
                ++p;
                return true;
            }
        }
        m_pendingSkip = skip;
        return true;
    };

#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
        // Most of them have three to six digits: read at once where enough bytes are there. Eight
        // digits stay far inside 32 bits.
        if (size - q >= 20) {
            const std::size_t count = wide::leadingInRange16(data + q, '0', '9');
            if (count <= 8) {
                value = wide::digitsValue(wide::load8(data + q), count);
                q += count;
                return rest(std::true_type{});
            }
        }
    }
#endif
    // Ten digits hold every 32-bit value; more of them (leading zeros included) and values out
    // of range are left to the tokens, which saturate.
    const std::size_t digitsEnd = size - q < 10 ? size : q + 10;
    for (; q < digitsEnd; ++q) {
        const unsigned digit = data[q] - unsigned{'0'};
        if (digit > 9)
            break;
        value = value * 10 + digit;
    }
    if (value > MAX_PARAMETER || (q < size && (BYTE_CLASSES.kind[data[q]] & ByteClasses::Digit)))
        return false;
    return rest(std::false_type{});
}

// ---- paragraphs and tables

bool Reader::startRowIfNeeded()
{
    if (!m_state.para.inTable || m_rowOpen)
        return true;
    if (!flushText())
        return false;
    m_rowOpen = true;
    return call(m_handler->rowStart(std::max(m_rowCells, 1)));
}

// A row left without its \row is closed when a paragraph outside any table begins.
bool Reader::endRowIfOutside()
{
    if (!m_rowOpen || m_state.para.inTable)
        return true;
    if (!flushText())
        return false;
    m_rowOpen = false;
    return call(m_handler->rowEnd());
}

bool Reader::breakParagraph()
{
    settle();
    if (!flushText() || !endRowIfOutside() || !startRowIfNeeded())
        return false;
    m_paragraphOpen = false;
    return call(m_handler->paragraphEnd(m_state.para));
}

// ---- tables of the header

void Reader::finishFont()
{
    if (!m_fontOpen)
        return;
    settle();
    m_fontOpen = false;
    const auto first = m_font.name.find_first_not_of(' ');
    const auto last = m_font.name.find_last_not_of(' ');
    m_font.name = first == std::string::npos ? std::string() : m_font.name.substr(first, last - first + 1);
    m_fontCodePages[m_font.index] = m_font.codePage;
    m_cachedFont = -2;
    call(m_handler->font(m_font));
}

void Reader::finishColor()
{
    m_colors.push_back(m_color);
    m_color = Color{};
}

// ---- groups

bool Reader::openGroup(const Token &token)
{
    if (m_stack.size() >= MAX_GROUP_DEPTH)
        return fail(Status::TooDeep, token.offset);
    m_stack.push_back(m_state);
    m_justOpened = true;
    return true;
}

// Inline: most groups close in body text, where nothing but the state changes.
inline bool Reader::closeGroup()
{
    const Destination closed = m_state.destination;
    if (m_stack.size() == 1)
        m_documentPara = m_state.para;   // what a last paragraph without \par ends with
    m_state = m_stack.back();
    m_stack.pop_back();
    m_charsChanged = true;
    m_pendingSkip = 0;
    if (closed != Destination::Text)
        return closeTable(closed);
    return m_result.status == Status::Ok;
}

// The end of a group that held the font or colour table, or a part of it.
bool Reader::closeTable(Destination closed)
{
    if (closed == Destination::FontTable) {
        finishFont();
    } else if (closed == Destination::ColorTable && m_state.destination != Destination::ColorTable) {
        if (m_color.automatic == false)
            finishColor();
        if (!call(m_handler->colorTable(m_colors)))
            return false;
    }
    return m_result.status == Status::Ok;
}

// Skips the rest of a group, and `depth` more levels opened inside it, with a counter instead of
// state: content that is never shown costs no memory however deep it nests. \bin data is skipped
// by its count, since its bytes may hold braces.
bool Reader::skipGroup(std::size_t depth)
{
    // Only braces and backslashes matter here, and after a backslash only \bin, whose data is
    // skipped by count: an escaped brace, a hex escape or any other word or symbol opens and closes
    // nothing, and what follows it is looked at again as ordinary bytes.
    const auto *data = reinterpret_cast<const unsigned char *>(m_tokens.input().data());
    const std::size_t size = m_tokens.size();
    std::size_t p = m_tokens.position();
    for (;;) {
        p = nextMark(data, p, size);
        if (p >= size) {
            m_tokens.setPosition(size);
            return fail(Status::Truncated, size);
        }
        const unsigned char c = data[p];
        if (c == '{') {
            ++depth;
            ++p;
            continue;
        }
        if (c == '}') {
            ++p;
            if (depth == 0) {
                m_tokens.setPosition(p);
                return closeGroup();
            }
            --depth;
            continue;
        }
        if (size - p > 3 && data[p + 1] == 'b' && data[p + 2] == 'i' && data[p + 3] == 'n'
            && (size - p == 4 || !(BYTE_CLASSES.kind[data[p + 4]] & ByteClasses::Letter))) {
            const Token token = m_tokens.wordAt(p);
            if (!skipBinary(token))
                return false;
            p = m_tokens.position();
            continue;
        }
        p += 2;   // a lone backslash at the very end goes past it, and the input is cut short
    }
}

bool Reader::skipBinary(const Token &token)
{
    if (!token.hasParameter || token.parameter <= 0)
        return true;
    const auto count = static_cast<std::size_t>(token.parameter);
    if (m_tokens.skip(count) < count)
        return fail(Status::Truncated, m_tokens.size());
    return true;
}

// After \uN the next \ucN characters are the fallback for readers without Unicode. A text byte, a
// \'hh, a control word or symbol, or a whole group each count as one; a closing brace ends the skip.
// Sets `consumed` when the token is used up; otherwise `token` holds what is left to handle.
bool Reader::skipForUnicode(Token &token, bool &consumed)
{
    consumed = true;
    switch (token.kind) {
    case TokenKind::Text: {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(m_pendingSkip), token.text.size());
        m_pendingSkip -= static_cast<int>(n);
        token.text.remove_prefix(n);
        token.offset += n;
        consumed = token.text.empty();
        return true;
    }
    case TokenKind::HexByte:
    case TokenKind::ControlSymbol:
        --m_pendingSkip;
        return true;
    case TokenKind::ControlWord:
        --m_pendingSkip;
        return token.text == "bin" ? skipBinary(token) : true;
    case TokenKind::GroupOpen: {
        --m_pendingSkip;
        std::size_t depth = 0;
        for (;;) {
            const Token inner = m_tokens.next();
            if (inner.kind == TokenKind::GroupOpen) {
                ++depth;
            } else if (inner.kind == TokenKind::GroupClose) {
                if (depth == 0)
                    return true;
                --depth;
            } else if (inner.kind == TokenKind::ControlWord && inner.text == "bin") {
                if (!skipBinary(inner))
                    return false;
            } else if (inner.kind == TokenKind::End) {
                return fail(Status::Truncated, inner.offset);
            }
        }
    }
    case TokenKind::GroupClose:
    case TokenKind::End:
        m_pendingSkip = 0;
        consumed = false;
        return true;
    }
    return true;
}

// ---- control words

bool Reader::handleWord(const Token &token)
{
    const Word *word = token.overlong ? nullptr : WORD_INDEX.find(token.text, token.hash);
    if (m_ignorable) {
        m_ignorable = false;
        const bool known = word && (word->action == Action::SkipDestination || word->action == Action::FontTable
                                    || word->action == Action::ColorTable
                                    || word->action == Action::TextDestination);
        if (!known)
            return skipGroup(0);
    }
    if (!word)
        return true;   // unknown words are ignored
    return handleAction(*word, token);
}

// A word that sets character or paragraph formatting and does nothing else; \f only outside the
// font table, where it names the text's font. Returns false, touching nothing, for any other word.
// Inline, so that the text scan applies the most common words without handleAction().
RTF_ALWAYS_INLINE bool Reader::setFormatting(Action action, bool has, std::int32_t param)
{
    const bool on = !has || param != 0;
    CharProps &chars = m_state.chars;
    ParaProps &para = m_state.para;
    switch (action) {
    case Action::Font:
        if (m_state.destination == Destination::FontTable)
            return false;
        chars.font = has ? param : -1;
        break;
    case Action::Plain:
        chars = CharProps{};
        m_state.hidden = false;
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
        break;
    case Action::UnderlineNone:
        chars.underline = false;
        break;
    case Action::Strike:
        chars.strike = on;
        break;
    case Action::Foreground:
        chars.foreground = has && param >= 0 ? param : -1;
        break;
    case Action::Background:
        chars.background = has && param >= 0 ? param : -1;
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
        m_state.hidden = on;
        break;

    case Action::Pard:
        para = ParaProps{};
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
        m_state.unicodeSkip = has ? std::clamp<std::int32_t>(param, 0, MAX_UNICODE_SKIP) : 1;
        return true;
    default:
        return false;
    }
    m_charsChanged = true;
    return true;
}

bool Reader::handleAction(const Word &word, const Token &token)
{
    const std::int32_t param = token.parameter;
    const bool has = token.hasParameter;
    CharProps &chars = m_state.chars;
    ParaProps &para = m_state.para;
    // A destination word in the document's own group would hide the whole document; only groups
    // inside it may change their destination.
    const bool nested = m_stack.size() >= 2;

    switch (word.action) {
    case Action::SkipDestination:
        return nested ? skipGroup(0) : true;
    case Action::FontTable:
        if (nested)
            m_state.destination = Destination::FontTable;
        return true;
    case Action::ColorTable:
        if (nested) {
            m_state.destination = Destination::ColorTable;
            m_colors.clear();
            m_color = Color{};
        }
        return true;
    case Action::TextDestination:
        if (nested)
            m_state.destination = Destination::Text;
        return true;

    case Action::Rtf:
        return true;
    case Action::Ansi:
        m_documentCodePage = 1252;
        return true;
    case Action::Mac:
        m_documentCodePage = 10000;
        return true;
    case Action::Pc:
        m_documentCodePage = 437;
        return true;
    case Action::Pca:
        m_documentCodePage = 850;
        return true;
    case Action::AnsiCodePage:
        if (has && param > 0)
            m_documentCodePage = param;
        return true;
    case Action::DefaultFont:
        if (has && param >= 0) {
            m_defaultFont = param;
            m_charsChanged = true;
        }
        return true;
    case Action::FontCharset:
        if (m_state.destination == Destination::FontTable && m_fontOpen && has) {
            m_font.charset = param;
            if (!m_fontHasCodePage)
                m_font.codePage = codePageForCharset(param);
        }
        return true;
    case Action::FontCodePage:
        // \cpg names the code page outright and wins over the charset, whichever comes first.
        if (m_state.destination == Destination::FontTable && m_fontOpen && has && param > 0) {
            m_font.codePage = param;
            m_fontHasCodePage = true;
        }
        return true;
    case Action::FontFamilyWord:
        if (m_state.destination == Destination::FontTable && m_fontOpen)
            m_font.family = static_cast<FontFamily>(word.value);
        return true;
    case Action::Red:
    case Action::Green:
    case Action::Blue:
        if (m_state.destination == Destination::ColorTable) {
            const auto level = static_cast<std::uint8_t>(std::clamp<std::int32_t>(param, 0, 255));
            (word.action == Action::Red ? m_color.red : word.action == Action::Green ? m_color.green : m_color.blue) = level;
            m_color.automatic = false;
        }
        return true;

    case Action::Font:
        if (m_state.destination == Destination::FontTable) {
            finishFont();
            m_font = FontEntry{};
            m_font.index = has ? param : 0;
            m_fontOpen = true;
            m_fontHasCodePage = false;
            return m_result.status == Status::Ok;
        }
        setFormatting(word.action, has, param);
        return true;
    case Action::Plain:
    case Action::FontSize:
    case Action::Bold:
    case Action::Italic:
    case Action::Underline:
    case Action::UnderlineNone:
    case Action::Strike:
    case Action::Foreground:
    case Action::Background:
    case Action::Highlight:
    case Action::Super:
    case Action::Sub:
    case Action::NoSuperSub:
    case Action::Hidden:
    case Action::Pard:
    case Action::AlignLeft:
    case Action::AlignCenter:
    case Action::AlignRight:
    case Action::AlignJustify:
    case Action::LeftIndent:
    case Action::RightIndent:
    case Action::FirstIndent:
    case Action::SpaceBefore:
    case Action::SpaceAfter:
    case Action::InTable:
    case Action::UnicodeSkip:
        setFormatting(word.action, has, param);
        return true;

    case Action::Par:
        if (m_state.destination != Destination::Text || m_state.hidden)
            return true;
        return breakParagraph();
    case Action::Line:
        if (m_state.destination != Destination::Text || m_state.hidden)
            return true;
        settle();
        if (!flushText() || !endRowIfOutside() || !startRowIfNeeded())
            return false;
        m_paragraphOpen = true;
        return call(m_handler->lineBreak(chars));
    case Action::Tab:
        if (m_state.destination == Destination::Text && (!endRowIfOutside() || !startRowIfNeeded()))
            return false;
        settle();
        codePoint('\t');
        return true;
    case Action::RowDefinition:
        m_rowCells = 0;
        return true;
    case Action::CellBoundary:
        if (m_rowCells < MAX_ROW_CELLS)
            ++m_rowCells;
        return true;
    case Action::Cell:
        if (m_state.destination != Destination::Text)
            return true;
        settle();
        if (!flushText())
            return false;
        m_state.para.inTable = true;   // a \cell is table content even when \intbl was left out
        if (!startRowIfNeeded())
            return false;
        m_paragraphOpen = false;
        return call(m_handler->cellEnd(para));
    case Action::Row:
        if (m_state.destination != Destination::Text)
            return true;
        settle();
        if (!flushText())
            return false;
        m_state.para.inTable = true;
        if (!startRowIfNeeded())
            return false;
        m_rowOpen = false;
        m_paragraphOpen = false;
        return call(m_handler->rowEnd());
    case Action::NestedCell:
        // Tables inside tables are flattened: their cells become tab-separated text of the outer cell.
        settle();
        codePoint('\t');
        return true;
    case Action::NestedRow:
        if (m_state.destination != Destination::Text || m_state.hidden)
            return true;
        settle();
        if (!flushText())
            return false;
        return call(m_handler->lineBreak(chars));

    case Action::Character:
        if (m_state.destination == Destination::Text && (!endRowIfOutside() || !startRowIfNeeded()))
            return false;
        settle();
        codePoint(static_cast<char32_t>(word.value));
        return true;
    case Action::Unicode:
        if (!has)
            return true;
        if (m_state.destination == Destination::Text && (!endRowIfOutside() || !startRowIfNeeded()))
            return false;
        unicode(param);
        m_pendingSkip = m_state.unicodeSkip;
        return true;
    case Action::Binary:
        return skipBinary(token);
    }
    m_charsChanged = true;
    return true;
}

bool Reader::handleSymbol(const Token &token)
{
    if (token.truncated)
        return fail(Status::Truncated, token.offset);
    char32_t cp = 0;
    switch (token.byte) {
    case '\n':
        if (m_state.destination != Destination::Text || m_state.hidden)
            return true;
        return breakParagraph();
    case '\\':
    case '{':
    case '}':
        if (m_state.destination == Destination::Text && (!endRowIfOutside() || !startRowIfNeeded()))
            return false;
        byte(token.byte);
        return true;
    case '~':
        cp = 0x00A0;
        break;
    case '-':
        cp = 0x00AD;
        break;
    case '_':
        cp = 0x2011;
        break;
    default:
        return true;   // \: \| and unknown symbols carry no text
    }
    if (m_state.destination == Destination::Text && (!endRowIfOutside() || !startRowIfNeeded()))
        return false;
    settle();
    codePoint(cp);
    return true;
}

bool Reader::handleToken(const Token &token)
{
    const bool justOpened = m_justOpened;
    m_justOpened = false;
    if (m_ignorable && token.kind != TokenKind::ControlWord) {
        m_ignorable = false;
        if (token.kind == TokenKind::GroupClose)
            return closeGroup();
        if (token.kind != TokenKind::End)
            return skipGroup(token.kind == TokenKind::GroupOpen ? 1 : 0);
    }
    switch (token.kind) {
    case TokenKind::GroupOpen:
        return openGroup(token);
    case TokenKind::GroupClose:
        if (m_stack.empty())
            return fail(Status::Unbalanced, token.offset);
        return closeGroup();
    case TokenKind::ControlWord:
        return handleWord(token);
    case TokenKind::ControlSymbol:
        if (token.byte == '*') {
            if (justOpened)
                m_ignorable = true;
            return true;
        }
        return handleSymbol(token);
    case TokenKind::HexByte:
        if (m_state.destination == Destination::Text && (!endRowIfOutside() || !startRowIfNeeded()))
            return false;
        if (m_state.destination == Destination::ColorTable)
            return true;
        byte(token.byte);
        return true;
    case TokenKind::Text:
        if (m_state.destination == Destination::Text && (!endRowIfOutside() || !startRowIfNeeded()))
            return false;
        textBytes(token.text);
        return m_result.status == Status::Ok;
    case TokenKind::End:
        return fail(Status::Truncated, token.offset);
    }
    return true;
}

bool Reader::sameState(const Reader &other) const
{
    const auto sameFont = [](const FontEntry &a, const FontEntry &b) {
        return a.index == b.index && a.name == b.name && a.family == b.family && a.charset == b.charset
               && a.codePage == b.codePage;
    };
    const auto sameColor = [](const Color &a, const Color &b) {
        return a.automatic == b.automatic && a.red == b.red && a.green == b.green && a.blue == b.blue;
    };
    // Every member that steers what comes next, and nothing else: the caches are found again from
    // these, and m_runProps is set up afresh while m_charsChanged is set.
    return m_tokens.position() == other.m_tokens.position() && m_tokens.input().data() == other.m_tokens.input().data()
           && m_tokens.size() == other.m_tokens.size() && m_wantsCharProps == other.m_wantsCharProps
           && m_options.textScan == other.m_options.textScan && m_result.status == other.m_result.status
           && m_stack == other.m_stack && m_state == other.m_state && m_justOpened == other.m_justOpened
           && m_ignorable == other.m_ignorable && m_documentCodePage == other.m_documentCodePage
           && m_defaultFont == other.m_defaultFont && m_fontCodePages == other.m_fontCodePages
           && m_run.size == other.m_run.size && m_charsChanged == other.m_charsChanged
           && m_paragraphOpen == other.m_paragraphOpen && m_pendingSkip == other.m_pendingSkip
           && m_highSurrogate == other.m_highSurrogate && m_utf8Point == other.m_utf8Point
           && m_utf8Needed == other.m_utf8Needed && m_utf8Length == other.m_utf8Length
           && sameFont(m_font, other.m_font) && m_fontOpen == other.m_fontOpen
           && m_fontHasCodePage == other.m_fontHasCodePage
           && std::equal(m_colors.begin(), m_colors.end(), other.m_colors.begin(), other.m_colors.end(), sameColor)
           && sameColor(m_color, other.m_color) && m_documentPara == other.m_documentPara
           && m_rowCells == other.m_rowCells && m_rowOpen == other.m_rowOpen && m_run.size == 0;
}

bool Reader::begin()
{
    static constexpr std::string_view MAGIC = "{\\rtf";
    const Token first = m_tokens.next();
    const Token second = first.kind == TokenKind::GroupOpen ? m_tokens.next() : Token{};
    if (first.kind != TokenKind::GroupOpen || first.offset != 0 || second.kind != TokenKind::ControlWord
        || second.text != MAGIC.substr(2) || second.offset != 1) {
        m_result.status = Status::NotRtf;
        m_result.offset = 0;
        m_handler->end(m_state.para);
        return false;
    }
    m_stack.push_back(m_state);   // the state outside the document's group
    return true;
}

bool Reader::readUntil(std::size_t limit)
{
    m_limit = limit;
    for (;;) {
        if (m_tokens.position() >= limit)
            return true;
        if (m_options.textScan && scanApplies() && (!scanText() || m_stack.empty()))
            return false;
        if (m_run.size >= RUN_LIMIT && !flushText())
            return false;
        Token token = m_tokens.next();
        if (m_pendingSkip > 0) {
            bool consumed = false;
            if (!skipForUnicode(token, consumed))
                return false;
            if (consumed)
                continue;
        }
        if (!handleToken(token) || m_stack.empty())
            return false;   // an error, the handler's wish, or the document's group is closed
    }
}

bool Reader::endPart()
{
    // The text after this point may come from another reader, which starts with no run of its own;
    // the next text here sets up its run afresh, as after any other handed-on run.
    m_charsChanged = true;
    return flushText();
}

Result Reader::finish()
{
    if (m_result.status == Status::Stopped)
        return m_result;

    if (m_result.status == Status::Ok) {
        // Blank lines and NULs after the last brace are common; another '}' means unbalanced braces.
        for (;;) {
            const Token token = m_tokens.next();
            if (token.kind == TokenKind::End)
                break;
            if (token.kind == TokenKind::GroupClose) {
                fail(Status::Unbalanced, token.offset);
                break;
            }
        }
        if (m_result.status == Status::Ok)
            m_result.offset = m_tokens.size();
    }

    const Result outcome = m_result;
    m_result.status = Status::Ok;
    settle();
    if (m_state.destination == Destination::FontTable)
        finishFont();
    const ParaProps &last = m_stack.empty() ? m_documentPara : m_state.para;
    if (flushText() && endRowIfOutside() && call(m_handler->end(last)))
        return outcome;
    return m_result;
}

// ---------------------------------------------------------------------------------------------
// Reading in parts
//
// A long document is cut into parts that threads read at the same time. The state where a part
// starts is not known until the part before it is read, so each thread guesses it: it takes the
// state after the document's first stretch (fonts, colours and code pages are set by then), starts
// a little before its part at the same group depth, and reads up to the part's start, by which
// time properties have usually been set again by the document itself. The part's events are kept,
// and handed on only if the part before it really ended in the guessed state, at the same place;
// otherwise the part is read again from the true state. So the events are those of one reading
// from the start whatever the guesses were, except that runs of text may be split where parts meet.

// What a part's events may take, in bytes per byte of the part: text and small events. Tables of
// tiny cells come near it; beyond it the part is read again in turn rather than kept in memory.
constexpr std::size_t RECORDING_BUDGET = 4;

// Text runs, breaks and tables as a handler is told them, with the reading position of each call,
// to be told again in order once they are known to be right.
class Recorder : public Handler {
public:
    // Starts afresh for `reader`, keeping the memory it has: fresh memory costs a page fault per
    // page, more than copying the text into it. A part of `bytes` bytes may take up to `budget`
    // bytes of events: one of many tiny paragraphs or cells would otherwise record several times
    // its own size.
    void start(const Reader &reader, std::size_t bytes, std::size_t budget)
    {
        // Room at once for the text most parts hold, about half their bytes: growing it step by
        // step would touch more memory than it keeps.
        m_text.reserve(std::min(budget, bytes / 2));
        m_budget = budget;
        m_origin = reader.position();
        m_reader = &reader;
        m_wantsCharProps = reader.wantsCharProps();
        m_events.clear();
        m_text.clear();
        m_chars.clear();
        m_paras.clear();
        m_fonts.clear();
        m_colorTables.clear();
    }

    // Gives back memory grown past the budget, so that recorders waiting for reuse hold no more
    // than their parts may record.
    void release()
    {
        if (m_text.capacity() + m_events.capacity() * sizeof(Event) > m_budget + 4096) {
            m_text = std::string();
            m_events = std::vector<Event>();
        }
    }

    // More than the budget was recorded; reading stopped there, and the part is to be read again.
    bool full() const { return m_text.size() + m_events.size() * sizeof(Event) > m_budget; }

    bool wantsCharProps() const override { return m_wantsCharProps; }

    int font(const FontEntry &entry) override
    {
        add(Kind::Font, m_fonts.size());
        m_fonts.push_back(entry);
        return full() ? 1 : 0;
    }
    int colorTable(const std::vector<Color> &colors) override
    {
        add(Kind::Colors, m_colorTables.size());
        m_colorTables.push_back(colors);
        return full() ? 1 : 0;
    }
    int text(std::string_view utf8, const CharProps &props) override
    {
        add(Kind::Text, charsIndex(props), utf8.size());
        m_text.append(utf8);
        return full() ? 1 : 0;
    }
    int lineBreak(const CharProps &props) override
    {
        add(Kind::Line, charsIndex(props));
        return full() ? 1 : 0;
    }
    int paragraphEnd(const ParaProps &props) override
    {
        add(Kind::Paragraph, paraIndex(props));
        return full() ? 1 : 0;
    }
    int rowStart(int cells) override
    {
        add(Kind::RowStart, static_cast<std::size_t>(cells));
        return full() ? 1 : 0;
    }
    int cellEnd(const ParaProps &props) override
    {
        add(Kind::Cell, paraIndex(props));
        return full() ? 1 : 0;
    }
    int rowEnd() override
    {
        add(Kind::RowEnd, 0);
        return full() ? 1 : 0;
    }
    int end(const ParaProps &props) override
    {
        add(Kind::End, paraIndex(props));
        return full() ? 1 : 0;
    }

    // Tells `handler` everything kept, in order. False when it asked to stop: `stopped` then holds
    // the result a single reading would have given.
    bool replay(Handler &handler, Result &stopped) const
    {
        std::size_t text = 0;
        for (const Event &event : m_events) {
            int value = 0;
            switch (event.kind) {
            case Kind::Font:
                value = handler.font(m_fonts[event.index]);
                break;
            case Kind::Colors:
                value = handler.colorTable(m_colorTables[event.index]);
                break;
            case Kind::Text:
                value = handler.text(std::string_view(m_text).substr(text, event.size), m_chars[event.index]);
                text += event.size;
                break;
            case Kind::Line:
                value = handler.lineBreak(m_chars[event.index]);
                break;
            case Kind::Paragraph:
                value = handler.paragraphEnd(m_paras[event.index]);
                break;
            case Kind::RowStart:
                value = handler.rowStart(static_cast<int>(event.index));
                break;
            case Kind::Cell:
                value = handler.cellEnd(m_paras[event.index]);
                break;
            case Kind::RowEnd:
                value = handler.rowEnd();
                break;
            case Kind::End:
                value = handler.end(m_paras[event.index]);
                break;
            }
            if (value != 0) {
                stopped.status = Status::Stopped;
                stopped.handlerValue = value;
                stopped.offset = m_origin + event.offset;
                return false;
            }
        }
        return true;
    }

private:
    enum class Kind : std::uint8_t { Font, Colors, Text, Line, Paragraph, RowStart, Cell, RowEnd, End };
    // A long document has many events, so each is small: properties are kept apart, once for a
    // stretch of events that share them, and text runs follow each other in one string.
    struct Event {
        Kind kind;
        std::uint32_t index;   // into the list of its kind's properties; the cells of a RowStart
        std::uint32_t size;    // the length of a text run
        std::uint32_t offset;  // the reading position at the call, from where recording began
    };

    void add(Kind kind, std::size_t index, std::size_t size = 0)
    {
        const std::size_t offset = m_reader->position() - m_origin;
        if (offset > UINT32_MAX)
            m_budget = 0;   // further than an event can say: the part is read again
        m_events.push_back({kind, static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(size),
                            static_cast<std::uint32_t>(offset)});
    }
    std::size_t charsIndex(const CharProps &props)
    {
        if (m_chars.empty() || !(m_chars.back() == props))
            m_chars.push_back(props);
        return m_chars.size() - 1;
    }
    std::size_t paraIndex(const ParaProps &props)
    {
        if (m_paras.empty() || !(m_paras.back() == props))
            m_paras.push_back(props);
        return m_paras.size() - 1;
    }

    const Reader *m_reader = nullptr;
    bool m_wantsCharProps = true;
    std::size_t m_budget = 0;
    std::size_t m_origin = 0;   // the reading position where recording began
    std::vector<Event> m_events;
    std::string m_text;
    std::vector<CharProps> m_chars;
    std::vector<ParaProps> m_paras;
    std::vector<FontEntry> m_fonts;
    std::vector<std::vector<Color>> m_colorTables;
};

// What reading up to the part's start tells: nothing.
class Discarder : public Handler {
public:
    int text(std::string_view, const CharProps &) override { return 0; }
    int paragraphEnd(const ParaProps &) override { return 0; }
};

// Walks bytes keeping the group depth. A brace counts unless a backslash escapes it, and a
// backslash escapes the byte after it unless it is escaped itself. Braces in \bin data are
// miscounted, which may cost a guess its speed, never an event.
class BraceWalk {
public:
    BraceWalk(const unsigned char *data, std::size_t from, long depth)
        : m_data(data), m_position(from), m_depth(depth), m_escaped(from > 0 && data[from - 1] == '\\')
    {
    }

    std::size_t position() const { return m_position; }
    // The depth before the byte at position().
    long depth() const { return m_depth; }
    // Whether a token starts at position(): a brace or a backslash that is not escaped.
    bool atTokenStart() const
    {
        const unsigned char c = m_data[m_position];
        return !m_escaped && (c == '{' || c == '\\');
    }
    void step()
    {
        const unsigned char c = m_data[m_position++];
        if (!m_escaped)
            m_depth += (c == '{') - (c == '}');
        m_escaped = !m_escaped && c == '\\';
    }
    // Steps over the bytes before `until` that are neither a brace nor a backslash: they change
    // no depth, and start no token. Returns whether it moved.
    bool skipPlain(std::size_t until)
    {
        const std::size_t from = m_position;
        m_position = nextMark(m_data, m_position, until);
        if (m_position == from)
            return false;
        m_escaped = false;   // the last byte stepped over was no backslash
        return true;
    }

private:
    const unsigned char *m_data;
    std::size_t m_position;
    long m_depth;
    bool m_escaped;
};

// Where in [from, until) to begin reading from a guess: the first token start at the shallowest
// group depth met in that stretch. Documents keep their body text in the document's own group and
// open groups around words and fields, so that depth is most likely the one the guess is made for;
// SIZE_MAX when there is no token start.
std::size_t findStart(const unsigned char *data, std::size_t from, std::size_t until)
{
    long shallowest = LONG_MAX;
    std::size_t start = SIZE_MAX;
    for (BraceWalk walk(data, from, 0); walk.position() < until; walk.step()) {
        if (walk.skipPlain(until) && walk.position() == until)
            break;
        if (walk.atTokenStart() && walk.depth() < shallowest) {
            shallowest = walk.depth();
            start = walk.position();
        }
    }
    return start;
}

// The group depth body text most likely has: the shallowest met in the second half of the head,
// the first half being where the font and colour tables and the like sit.
long bodyDepth(const unsigned char *data, std::size_t head)
{
    long shallowest = LONG_MAX;
    BraceWalk walk(data, 0, 0);
    while (walk.position() < head / 2) {
        if (!walk.skipPlain(head / 2))
            walk.step();
    }
    while (walk.position() < head) {
        if (!walk.skipPlain(head))
            walk.step();
        shallowest = std::min(shallowest, walk.depth());
    }
    return shallowest;
}

// The first token start after `from` and before `until` at group depth `want`, `depth` being the
// depth at `from`; SIZE_MAX when there is none.
std::size_t findDepth(const unsigned char *data, std::size_t from, std::size_t until, long depth, long want)
{
    for (BraceWalk walk(data, from, depth); walk.position() < until; walk.step()) {
        if (walk.skipPlain(until) && walk.position() == until)
            break;
        if (walk.atTokenStart() && walk.depth() == want && walk.position() > from)
            return walk.position();
    }
    return SIZE_MAX;
}

// Reading up to a part's start from a guess is cheap next to the part; this much is enough for a
// document to have set its properties again.
constexpr std::size_t GUESS_LEAD = 8 * 1024;
// Parts per thread: more parts than threads even out threads that run slower than others, and the
// reading thread takes any part no other thread has begun yet.
constexpr std::size_t PARTS_PER_THREAD = 16;
// Starting a thread costs about as much as reading some tens of kilobytes, and the reading thread
// starts them one by one; a thread is started for no less than this much of the document.
constexpr std::size_t BYTES_PER_THREAD = 320 * 1024;
// After this many wrong guesses in a row, the rest of the document is read without guessing.
constexpr std::size_t GUESSES_MISSED = 4;
// How often a thread reading from a guess tells how far it got.
constexpr std::size_t PROGRESS_STEP = 32 * 1024;

enum Owner : int { Free, Guessed, Direct };

struct Part {
    std::size_t from = 0;      // where the part starts (its first step starts here or later)
    std::size_t to = 0;        // where the next part starts; SIZE_MAX for the last
    std::size_t leadFrom = 0;  // where reading from the guess looks for a place to begin
    std::optional<Reader> guess;     // the guessed state at the part's start
    std::optional<Reader> reader;    // the state after the part
    std::unique_ptr<Recorder> events;
    bool read = false;         // the part was read from a guess
    bool finished = false;     // the document ended in the part, with `outcome`
    Result outcome;
    std::atomic<int> owner{Free};
    std::atomic<std::size_t> progress{0};   // how far reading from the guess has got
    std::atomic<bool> done{false};
};

// Recorders whose events have been handed on, for later parts to use again.
class RecorderPool {
public:
    std::unique_ptr<Recorder> take()
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (m_free.empty())
            return std::make_unique<Recorder>();
        std::unique_ptr<Recorder> recorder = std::move(m_free.back());
        m_free.pop_back();
        return recorder;
    }
    void give(std::unique_ptr<Recorder> recorder)
    {
        if (!recorder)
            return;
        recorder->release();
        const std::lock_guard<std::mutex> lock(m_lock);
        m_free.push_back(std::move(recorder));
    }

private:
    std::mutex m_lock;
    std::vector<std::unique_ptr<Recorder>> m_free;
};

// What the threads share while a document is read in parts.
struct Parts {
    const Reader *base = nullptr;   // the state after the head, set before `ready` opens
    std::span<Part> parts;
    std::atomic<std::size_t> nextPart{1};
    std::atomic<std::size_t> past{0};   // the parts the reading thread is done with
    std::size_t ahead = 0;              // how many parts beyond those may be read from guesses
    std::size_t budget = 0;             // what one part's events may take at most
    std::atomic<std::size_t> overspent{0};   // parts that recorded more than that
    // Set when no more parts are to be begun: there is no base, or the reading thread is done.
    std::atomic<bool> abandoned{false};
    std::latch ready{1};            // opens once the base is there, or will never be
    RecorderPool recorders;
};

void readFromGuess(const Reader &base, std::span<Part> parts, std::size_t k, RecorderPool &recorders,
                   std::size_t budget, std::atomic<std::size_t> &overspent, const std::atomic<bool> &abandoned,
                   const std::atomic<std::size_t> &past)
{
    Part &part = parts[k];
    const auto *data = reinterpret_cast<const unsigned char *>(base.input().data());
    const std::size_t start = findStart(data, part.leadFrom, part.from);
    if (start == SIZE_MAX)
        return;
    Reader &reader = part.reader.emplace(base);
    Discarder discarder;
    reader.setHandler(discarder);
    reader.guessAt(start);
    if (!reader.readUntil(part.from) || !reader.endPart()) {
        part.reader.reset();   // the document ended before the part: the guess was wrong
        return;
    }
    part.guess.emplace(reader);
    part.events = recorders.take();
    const std::size_t bytes = std::min(part.to, base.input().size()) - part.from;
    part.events->start(reader, bytes, std::min(budget, RECORDING_BUDGET * bytes));
    reader.setHandler(*part.events);
    part.read = true;
    // In steps, telling how far it got, so that the reading thread knows whether to wait for it.
    // Once guessing is given up, or the reading thread has read the part itself, the part is left
    // half read: nobody will use it.
    bool going = true;
    for (std::size_t until = part.from; going && until < part.to;) {
        if (abandoned || past.load(std::memory_order_relaxed) > k) {
            part.read = false;
            return;
        }
        until = part.to - until > PROGRESS_STEP ? until + PROGRESS_STEP : part.to;
        going = reader.readUntil(until);
        part.progress.store(reader.position(), std::memory_order_relaxed);
    }
    if (going) {
        reader.endPart();
    } else {
        part.outcome = reader.finish();
        part.finished = true;
    }
    part.read = !part.events->full();
    if (!part.read)
        ++overspent;
}

// Reads the next part nobody has begun from a guess; false when there is none left. Parts read far
// ahead would only hold their text in memory for longer: a helper waits until the next one is near
// enough, the reading thread (which cannot wait for itself) leaves it to be read in turn.
bool guessNext(Parts &shared, bool helper)
{
    for (;;) {
        if (shared.abandoned)
            return false;
        // The reading thread takes a part only when it may read it now: a part it took and left
        // would be left to nobody, and read in turn without help.
        std::size_t k = shared.nextPart;
        if (k >= shared.parts.size() || (!helper && k >= shared.past + shared.ahead))
            return false;
        if (!shared.nextPart.compare_exchange_weak(k, k + 1))
            continue;
        for (std::size_t past = shared.past; k >= past + shared.ahead && !shared.abandoned; past = shared.past)
            shared.past.wait(past);
        Part &part = shared.parts[k];
        int expected = Free;
        if (!part.owner.compare_exchange_strong(expected, Guessed))
            continue;   // the reading thread got there first
        try {
            readFromGuess(*shared.base, shared.parts, k, shared.recorders, shared.budget, shared.overspent, shared.abandoned,
                          shared.past);
            // A document whose parts keep recording more than they may is read on without guesses.
            if (shared.overspent >= GUESSES_MISSED)
                shared.abandoned = true;
        } catch (...) {
            part.read = false;   // out of memory: the part is read again from the true state
        }
        part.done = true;
        part.done.notify_one();
        return true;
    }
}

void guessParts(Parts &shared)
{
    shared.ready.wait();
    while (guessNext(shared, true)) {
    }
}

Result readInParts(std::string_view input, Handler &handler, const ReadOptions &options, std::size_t threads)
{
    // The first stretch, the head, is read before any guess is made, so that guesses know the
    // document's fonts, colours and code pages. It is kept short, since the helpers wait for it:
    // the tables are groups, and the base is taken only once they are closed.
    const std::size_t size = input.size();
    const std::size_t partSize = std::max<std::size_t>(options.minPartSize, 1);
    threads = std::clamp<std::size_t>(size / BYTES_PER_THREAD, 2, threads);
    const std::size_t head = std::clamp<std::size_t>(size / (32 * threads), std::min<std::size_t>(partSize, 16 * 1024), 256 * 1024);
    const std::size_t count = std::clamp<std::size_t>((size - std::min(size, head)) / partSize, 2, threads * PARTS_PER_THREAD);
    std::unique_ptr<Part[]> storage(new Part[count]);
    const std::span<Part> parts(storage.get(), count);
    for (std::size_t k = 0; k < count; ++k) {
        Part &part = parts[k];
        part.from = head + (size - head) / count * k;
        part.to = k + 1 < count ? head + (size - head) / count * (k + 1) : SIZE_MAX;
        const std::size_t previous = k == 0 ? head : parts[k - 1].from;
        part.leadFrom = part.from - std::min(GUESS_LEAD, (part.from - previous) / 2);
    }
    parts[0].owner = Direct;

    const std::size_t helpers = threads - 1;
    Parts shared;
    shared.parts = parts;
    // One part in hand per thread: more would hold more text, and more of the input, in memory.
    shared.ahead = threads;
    // The parts read ahead hold at most a quarter of the document's size between them.
    shared.budget = std::max<std::size_t>(size / (4 * shared.ahead), 4096);
    std::optional<Reader> base;
    // Joined before the parts and the base go, whatever happens here; on any way out the helpers
    // take no more parts first.
    std::vector<std::jthread> workers;
    struct StopHelpers {
        Parts &shared;
        bool arrived = false;
        // The helpers wait for the base before they guess; without one they only stop.
        void publish(const Reader *base)
        {
            shared.base = base;
            shared.abandoned = shared.abandoned || !base;
            arrived = true;
            shared.ready.count_down();
        }
        void passed(std::size_t parts)
        {
            shared.past = parts;
            shared.past.notify_all();
        }
        ~StopHelpers()
        {
            shared.abandoned = true;
            passed(SIZE_MAX / 2);
            if (!arrived)
                publish(nullptr);
        }
    } stopHelpers{shared};
    // The base is taken at the depth of body text, since that is where guesses begin.
    Reader reader(input, handler, options);
    bool begun = reader.begin() && reader.readUntil(head);
    const auto *data = reinterpret_cast<const unsigned char *>(input.data());
    const long body = std::max(1L, bodyDepth(data, head));
    for (int tries = 0; begun && static_cast<long>(reader.depth()) > body && tries < 16; ++tries) {
        const std::size_t next = findDepth(data, reader.position(), parts[0].to, static_cast<long>(reader.depth()), body);
        if (next == SIZE_MAX || next <= reader.position())
            break;
        begun = reader.readUntil(next);
    }
    stopHelpers.publish(begun ? &base.emplace(reader) : nullptr);
    if (!begun)
        return reader.result().status == Status::NotRtf ? reader.result() : reader.finish();
    // Started once the head is read: starting threads slows down whatever else runs meanwhile,
    // and they would only wait for the base.
    workers.reserve(helpers);
    try {
        for (std::size_t t = 0; t < helpers; ++t)
            workers.emplace_back(guessParts, std::ref(shared));
    } catch (const std::system_error &) {
        // No more threads: those started do the work, the reading thread the rest.
    }

    std::size_t running = 1;  // no part before this one is still being read by another thread
    std::size_t missed = 0;   // wrong guesses in a row
    std::size_t kept = 0;     // right guesses
    for (std::size_t k = 0; k < count; ++k) {
        Part &part = parts[k];
        if (k > 0) {
            stopHelpers.passed(k);
            if (!reader.endPart())
                return reader.finish();
            // What threads may still read starts at the lead of this part or of an earlier one
            // that a thread went on reading after this thread had read it itself (and the byte
            // before a lead says whether its first byte is escaped).
            while (running < k && (parts[running].owner == Direct || parts[running].done)) {
                // A part this thread read itself while a helper was still on it: what the helper
                // kept is of no use, and goes back now rather than with the rest at the end.
                Part &left = parts[running++];
                shared.recorders.give(std::move(left.events));
                left.guess.reset();
                left.reader.reset();
            }
            if (options.passed)
                options.passed(std::min(reader.position(), parts[running].leadFrom - 1));
        }
        // A part that nobody has begun is read here. One that a thread is reading is waited for
        // once the thread is halfway through; before that, the time is better spent reading a later
        // part from a guess, or when there is none left, reading this one here after all: threads
        // may run slowly, and the reading thread would rather read a part twice than wait long.
        const std::size_t middle = part.from + (std::min(part.to, size) - part.from) / 2;
        for (;;) {
            int expected = Free;
            if (part.owner.compare_exchange_strong(expected, Direct) || part.owner == Direct || part.done)
                break;
            if (part.progress.load(std::memory_order_relaxed) >= middle) {
                part.done.wait(false);
                break;
            }
            // Guessing here too pays only while guesses turn out right.
            if (kept == 0 || missed > 0 || !guessNext(shared, false))
                break;
        }
        if (part.owner == Direct || !part.done) {
            if (!reader.readUntil(part.to))
                return reader.finish();
            continue;
        }
        const bool right = part.read && part.guess->sameState(reader);
        // A document whose state the guesses keep missing is read on in this thread alone.
        missed = right ? 0 : missed + 1;
        kept += right;
        if (missed >= GUESSES_MISSED)
            shared.abandoned = true;
        if (right) {
            Result stopped;
            if (!part.events->replay(handler, stopped))
                return stopped;
            if (part.finished)
                return part.outcome;
            reader = std::move(*part.reader);
            reader.setHandler(handler);
        } else if (!reader.readUntil(part.to)) {
            return reader.finish();
        }
        shared.recorders.give(std::move(part.events));
        part.guess.reset();
        part.reader.reset();
    }
    reader.readUntil(SIZE_MAX);
    return reader.finish();
}

} // namespace

Result read(std::string_view input, Handler &handler, const ReadOptions &options)
{
    const std::size_t threads = options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    if (threads >= 2 && input.size() / std::max<std::size_t>(options.minPartSize, 1) >= 2)
        return readInParts(input, handler, options, threads);
    Reader reader(input, handler, options);
    return reader.run();
}

std::string describe(const Result &result)
{
    const std::string at = " at byte " + std::to_string(result.offset);
    switch (result.status) {
    case Status::Ok:
        return "read to the end";
    case Status::NotRtf:
        return "not an RTF document: it does not start with {\\rtf" + at;
    case Status::Unbalanced:
        return "unbalanced braces: '}' without a matching '{'" + at;
    case Status::Truncated:
        return "the document ends too early: unclosed group or cut escape" + at;
    case Status::TooDeep:
        return "groups nested deeper than " + std::to_string(MAX_GROUP_DEPTH) + " levels" + at;
    case Status::Stopped:
        return "stopped by the handler (" + std::to_string(result.handlerValue) + ")" + at;
    }
    return "unknown result" + at;
}

} // namespace rtf
