// The RTF reader's public face: read() walks a document and tells a Handler what it holds, in
// document order: the font and colour tables, text runs in UTF-8 with their character properties,
// line, paragraph, cell and row ends with their paragraph properties, row definitions, tab stops and
// paragraph borders, lists and their items, links, footnotes and endnotes, and pictures (the events
// are listed once, in RTF_HANDLER_EVENTS below). Plain C++, no Qt, no allocation per token.
#pragma once

#include "rtfpicture.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace rtf {

enum class VerticalPosition : std::uint8_t { Baseline, Superscript, Subscript };
enum class Alignment : std::uint8_t { Left, Center, Right, Justify };
// How text is underlined: \ul and its styles. Words: the words only, not the spaces between them.
enum class UnderlineStyle : std::uint8_t {
    None, Single, Double, Thick, Words, Dotted, Dash, LongDash, DashDot, DashDotDot, Wave, HeavyWave, DoubleWave,
    ThickDotted, ThickDash, ThickLongDash, ThickDashDot, ThickDashDotDot,
};

// Character properties as the document sets them. Sizes are in half-points, as RTF counts them.
struct CharProps {
    int font = -1;          // index into the font table (\deff already applied), -1 when none is known
    int fontSize = 24;      // \fs: half-points, 24 when the document sets none
    int foreground = -1;    // \cf: index into the colour table, -1 when not set
    int background = -1;    // \highlight or \chcbpat: index into the colour table, -1 when not set
                            // (\cb is ignored, as Word and LibreOffice show no background for it)
    bool bold = false;
    bool italic = false;
    bool underline = false;         // any underline; underlineStyle says which
    bool strike = false;
    VerticalPosition position = VerticalPosition::Baseline;
    UnderlineStyle underlineStyle = UnderlineStyle::None;   // Single, or a style; None when `underline` is false
    bool caps = false;             // \caps: shown in capitals, the text itself as written
    bool smallCaps = false;        // \scaps
    std::int16_t raise = 0;        // \up N (positive) or \dn N (negative): half-points off the baseline
    std::int16_t underlineColor = -1;   // \ulc: index into the colour table, -1 when not set

    bool operator==(const CharProps &) const = default;
};

// Paragraph properties. Lengths are in twips (1/20 point).
struct ParaProps {
    Alignment alignment = Alignment::Left;
    int leftIndent = 0;     // \li
    int rightIndent = 0;    // \ri
    int firstIndent = 0;    // \fi, relative to the left indent, may be negative
    int spaceBefore = 0;    // \sb
    int spaceAfter = 0;     // \sa
    bool inTable = false;   // \intbl
    std::uint8_t nesting = 1;   // \itap: the depth of the table a paragraph with inTable is in (1: not nested)
    std::uint8_t listLevel = 0;   // \ilvl: its level in its list, 0 to 8
    int list = 0;           // the list the paragraph is an item of (ListDefinition::id), 0: none
    bool lineMultiple = false;          // \slmult1: lineSpacing counts 240ths of a single line
    std::int16_t shadingBackground = -1;  // \cbpat: index into the colour table, -1 when not set
    std::int16_t shadingPattern = -1;     // \cfpat: the colour blended over it, -1 when not set
    std::int16_t shading = 0;           // \shading: the pattern colour's share, in 1/100 percent
    int lineSpacing = 0;    // \sl: 0 single; at least N when positive, exactly -N when negative

    bool operator==(const ParaProps &) const = default;
};

// ---- table rows as the document defines them (\trowd ... \cellx)

enum class BorderStyle : std::uint8_t { None, Single, Double, Thick, Dotted, Dashed };

// One side of a cell or row. A side the document does not write keeps style None: nothing is drawn.
struct Border {
    BorderStyle style = BorderStyle::None;
    int width = 0;          // \brdrw: twips, 0 when not given
    int color = -1;         // \brdrcf: index into the colour table, -1 when not given
    int space = 0;          // \brsp: twips between the border and the text, 0 when not given

    bool operator==(const Border &) const = default;
};

// The borders of a paragraph: \brdrt, \brdrl, \brdrb and \brdrr, or all four with \box, each
// followed by the words of its style, as for a cell's sides.
struct ParagraphBorders {
    Border top, left, bottom, right;

    bool any() const
    {
        return top.style != BorderStyle::None || left.style != BorderStyle::None || bottom.style != BorderStyle::None
               || right.style != BorderStyle::None;
    }
    bool operator==(const ParagraphBorders &) const = default;
};

enum class CellMerge : std::uint8_t { None, First, Continue };
enum class CellAlignment : std::uint8_t { Top, Center, Bottom };

struct CellDefinition {
    int boundary = 0;       // \cellx: the cell's right edge, twips from the row's origin
    Border top, left, bottom, right;         // \clbrdrt, \clbrdrl, \clbrdrb, \clbrdrr
    int background = -1;    // \clcbpat: colour index, -1 when not set
    int pattern = -1;       // \clcfpat: colour of the shading pattern
    int shading = 0;        // \clshdng: hundredths of a percent of the pattern colour over the background
    CellMerge horizontal = CellMerge::None;   // \clmgf, \clmrg
    CellMerge vertical = CellMerge::None;     // \clvmgf, \clvmrg
    CellAlignment alignment = CellAlignment::Top;   // \clvertalt, \clvertalc, \clvertalb
    // Space between the cell's edges and its text, top, left, bottom, right, twips; -1 when not
    // given. Word writes \clpadt for the left side and \clpadl for the top, against the words'
    // names, and every reader takes them so: here they are already where they belong.
    int padding[4] = {-1, -1, -1, -1};

    bool operator==(const CellDefinition &) const = default;
};

struct RowDefinition {
    int leftEdge = 0;       // \trleft: where the row's first cell starts, twips
    int gap = 0;            // \trgaph: half the space between cells
    Alignment alignment = Alignment::Left;   // \trql, \trqc, \trqr
    Border top, left, bottom, right, horizontal, vertical;   // \trbrdrt/l/b/r/h/v (inside lines)
    int padding[4] = {-1, -1, -1, -1};       // \trpaddt/l/b/r in twips, -1 when not given
    int height = 0;         // \trrh: twips, at least this tall when positive, exactly -height when negative
    int nesting = 1;        // the depth of the table the row belongs to
    std::vector<CellDefinition> cells;        // in order, at most MAX_ROW_CELLS

    bool operator==(const RowDefinition &) const = default;
};

// How a list level numbers its items (\levelnfc, or \pndec and its kin in the old form).
enum class ListStyle : std::uint8_t { None, Bullet, Decimal, UpperRoman, LowerRoman, UpperLetter, LowerLetter, DecimalLeadingZero };

// One level of a list. `text` is what an item's marker shows, in UTF-8, with the number of level N
// (0 to 8) written as the byte N; symbol-font characters are already mapped to Unicode.
struct ListLevel {
    ListStyle style = ListStyle::Decimal;
    int start = 1;          // \levelstartat, or an override's start
    std::string text;
    int font = -1;          // the level's \f: the font its marker is drawn in, -1 when none
    int leftIndent = 0;     // the level's \li and \fi, in twips
    int firstIndent = 0;

    bool operator==(const ListLevel &) const = default;
};

// A list as paragraphs refer to it: a \listoverride (\ls N) resolved to the levels of its \list,
// with the override's start numbers applied, or a list in the old \pn form.
struct ListDefinition {
    int id = 0;             // what ParaProps::list holds: N of \lsN, or a negative number for an old-form list
    int listId = 0;         // the \listid it overrides: overrides of one list count their items together
    bool restarts = false;  // the override sets start numbers of its own, so it counts alone
    std::vector<ListLevel> levels;   // up to 9; may be empty when the document defines none

    bool operator==(const ListDefinition &) const = default;
};

// The start of a paragraph that is a list item, told before its first text.
struct ListItem {
    int list = 0;           // ParaProps::list of the paragraph (0 when only a marker was written)
    int level = 0;          // ParaProps::listLevel
    std::string_view marker;   // the marker the writer put before it ({\listtext} or {\pntext}),
                               // UTF-8 with its tab; empty when it wrote none or only blanks
    CharProps markerProps;  // the marker's character properties
};

enum class TabKind : std::uint8_t { Left, Center, Right, Decimal, Bar };
enum class TabLeader : std::uint8_t { None, Dots, MiddleDots, Hyphens, Underline, ThickLine, Equals };

// One tab stop of a paragraph: \tx (after \tqr, \tqc, \tqdec and a leader word) or \tb, a bar.
struct TabStop {
    int position = 0;       // twips from the left margin
    TabKind kind = TabKind::Left;
    TabLeader leader = TabLeader::None;

    bool operator==(const TabStop &) const = default;
};

enum class FontFamily : std::uint8_t { Nil, Roman, Swiss, Modern, Script, Decor, Tech, Bidi };

struct FontEntry {
    int index = 0;          // the N of \fN
    std::string name;       // UTF-8, without the closing ';'
    std::string alternative;   // {\*\falt}: the face to use where this one is missing, UTF-8; may be empty
    FontFamily family = FontFamily::Nil;
    bool fixedPitch = false;   // \fprq1: every character as wide as the others
    int charset = -1;       // \fcharset, -1 when not given
    int codePage = 0;       // the code page used for this font's 8-bit text, 0: the document's
                            // (for a symbol font, a number of the reader's own for its table)
    // A symbol font (by its name, or by the symbol charset): its codes were mapped to the Unicode
    // characters they draw, so its text is best drawn in a font that has those characters, not in
    // this one, whose glyphs sit at other codes.
    bool symbolMapped = false;

    bool operator==(const FontEntry &) const = default;
};

// Footnotes appear at the foot of their page, endnotes gathered at the end (\ftnalt).
enum class NoteKind : std::uint8_t { Footnote, Endnote };

struct Color {
    bool automatic = true;  // an empty entry: the reader's default colour
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const Color &) const = default;
};

// The events a Handler is told, each written once, with its contract. A row X(name, required or
// optional, parameters, arguments) becomes the Handler's function `int name(parameters)`: one every
// handler defines, or one that does nothing and returns 0 unless overridden. The enum Event and
// declaresEveryEvent<> are made from the same list; the handlers that keep every event (the
// recorder of reading in parts, the tests' transcript) assert that they declare each and switch
// over Event with no default, so that an event one of them lacks does not compile.
// To add an event: write its row here; the compiler then asks for the rest, the recorder's
// function and its case in replay(), and the tests' RecordingHandler function and tag.
#define RTF_HANDLER_EVENTS(X)                                                                                    \
    /* One entry of the font table, as soon as it is complete. */                                                \
    X(font, optional, (const FontEntry &entry), (entry))                                                         \
    /* The whole colour table, once it is closed; indexes in CharProps refer to it. */                           \
    X(colorTable, optional, (const std::vector<Color> &colors), (colors))                                        \
    /* A run of text (never empty, valid UTF-8, no line ends) in one set of character properties. */             \
    X(text, required, (std::string_view utf8, const CharProps &props), (utf8, props))                            \
    /* \line: a line break inside the paragraph. */                                                              \
    X(lineBreak, optional, (const CharProps &props), (props))                                                    \
    /* \par (also \sect and \page): the end of a paragraph with the properties it ended with. */                 \
    X(paragraphEnd, required, (const ParaProps &props), (props))                                                 \
    /* A table row begins before its first content; `cells` is the number of cells its definition                \
       declares (at least 1; more \cell marks than that may still come). */                                      \
    X(rowStart, optional, (int cells), (cells))                                                                  \
    /* \cell: the end of a table cell (its last paragraph has no \par of its own). */                            \
    X(cellEnd, optional, (const ParaProps &props), (props))                                                      \
    /* \row: the end of a table row. */                                                                          \
    X(rowEnd, optional, (), ())                                                                                  \
    /* Rows nest: a rowStart() while a row is open starts a table inside that row's current cell,                \
       and the next cellEnd() and rowEnd() belong to the innermost open row (\itap, \nestcell,                   \
       \nestrow). The definition of the row being read (\trowd ... \cellx) comes by this call,                   \
       outside any row event: just before rowStart() where the document wrote it before the row's                \
       content, and always just before rowEnd() as it stood at the row's end, which wins (nested rows            \
       are defined only after their content). */                                                                 \
    X(rowDefinition, optional, (const RowDefinition &row), (row))                                                \
    /* The tab stops of the paragraph that ends with the next paragraphEnd(), cellEnd() or end(), in             \
       the order the document gives them (at most MAX_TAB_STOPS). Told right before that call, and               \
       only for a paragraph that has any; the list is valid during the call only. */                             \
    X(tabStops, optional, (const std::vector<TabStop> &stops), (stops))                                          \
    /* The borders of the paragraph that ends with the next paragraphEnd(), cellEnd() or end(): told             \
       right before that call, with its tab stops, and only for a paragraph that has a border. */                \
    X(paragraphBorders, optional, (const ParagraphBorders &borders), (borders))                                  \
    /* The document's end, after everything else: `props` holds the paragraph properties that a                  \
       last paragraph without its own \par ended with. */                                                        \
    X(end, optional, (const ParaProps &props), (props))                                                          \
    /* A list definition, once each, before any paragraph refers to it: one per \listoverride of the             \
       document's override table, and one per list in the old \pn form when its first item comes. */             \
    X(list, optional, (const ListDefinition &definition), (definition))                                          \
    /* A paragraph that is a list item (or has a writer's marker) begins: told before its first                  \
       text, line break or end. A handler may draw the writer's marker or number the item itself                 \
       from the list's definition. */                                                                            \
    X(listItem, optional, (const ListItem &item), (item))                                                        \
    /* A hyperlink's visible text follows, up to linkEnd(): `target` is the field's address                      \
       (UTF-8, "#name" for a place in the document itself, "address#name" with both). Links do not               \
       nest, and the calls always come in pairs; a note that begins inside a link is no part of it. */           \
    X(linkStart, optional, (std::string_view target), (target))                                                  \
    X(linkEnd, optional, (), ())                                                                                 \
    /* A footnote or endnote begins; its paragraphs and text follow, up to noteEnd(), and belong                 \
       in the note, not where they come in the body. `mark` is the note's number as the document                 \
       numbers that kind of note ("1", "ii"); its mark in the body and in the note's own text are                \
       reported as ordinary text, as the document writes them. Notes do not nest. */                             \
    X(noteStart, optional, (NoteKind kind, std::string_view mark), (kind, mark))                                 \
    X(noteEnd, optional, (), ())                                                                                 \
    /* A picture (\pict) of the body, in text order, once its group has closed: what the group says              \
       about it and its data as bytes (hex digits decoded, \bin data as it is). Every picture met is             \
       told, of a kind the reader knows or not and whatever its data holds: checking the data is                 \
       the handler's part (decodePicture()). Of a picture written twice for different readers                    \
       ({\*\shppict} then {\nonshppict}) only the first is told. */                                              \
    X(picture, optional, (const PictureInfo &info, std::string_view data), (info, data))

namespace detail {
// The default of an optional event: it takes its arguments and does nothing with them.
template <typename... Arguments>
constexpr int ignored(const Arguments &...)
{
    return 0;
}
} // namespace detail

// Receives the document's content in order. Every call may stop the reader by returning non-zero;
// read() then returns Status::Stopped with that value in Result::handlerValue.
class Handler {
public:
    virtual ~Handler() = default;

    // A handler that looks only at the characters (plain text) returns false: text() then gets
    // longer runs that may span changes of character properties, and reading is faster. The
    // properties it gets with them are then only approximate (those of some earlier run start),
    // and the same however the document is read. Asked once, before the first event.
    virtual bool wantsCharProps() const { return true; }
    // A handler with no use for links (plain text) returns false: linkStart() and linkEnd() are
    // then never called, and the instructions of fields that show no character of their own are
    // skipped unread, which is faster. Asked once, before the first event.
    virtual bool wantsLinks() const { return true; }
    // A handler that shows no pictures returns false: their data is then passed over undecoded,
    // and picture() is never called. Asked once, before the first event.
    virtual bool wantsPictures() const { return true; }

    // The events, one function each, as the list above describes them.
#define RTF_HANDLER_BODY_required(arguments) = 0;
#define RTF_HANDLER_BODY_optional(arguments) { return detail::ignored arguments; }
#define RTF_HANDLER_FUNCTION(name, presence, parameters, arguments) \
    virtual int name parameters RTF_HANDLER_BODY_##presence(arguments)
    RTF_HANDLER_EVENTS(RTF_HANDLER_FUNCTION)
#undef RTF_HANDLER_FUNCTION
#undef RTF_HANDLER_BODY_optional
#undef RTF_HANDLER_BODY_required
};

// The events by name, in the list's order, for handlers that keep them.
enum class Event : std::uint8_t {
#define RTF_HANDLER_EVENT_NAME(name, presence, parameters, arguments) name,
    RTF_HANDLER_EVENTS(RTF_HANDLER_EVENT_NAME)
#undef RTF_HANDLER_EVENT_NAME
};

#define RTF_HANDLER_EVENT_ONE(name, presence, parameters, arguments) +1
inline constexpr std::size_t EVENT_COUNT = 0 RTF_HANDLER_EVENTS(RTF_HANDLER_EVENT_ONE);
#undef RTF_HANDLER_EVENT_ONE

namespace detail {
// Made for a handler class, it fails to compile, naming the event, where the class has no
// function of its own for an event and would take the Handler's default.
template <class H>
struct EveryEventDeclared {
#define RTF_HANDLER_DECLARED(name, presence, parameters, arguments)           \
    static_assert(std::is_same_v<decltype(&H::name), int (H::*) parameters>, \
                  "the handler has no function of its own for " #name);
    RTF_HANDLER_EVENTS(RTF_HANDLER_DECLARED)
#undef RTF_HANDLER_DECLARED
};
} // namespace detail

// True for a handler class that declares every event itself; for any other the assertion that
// asks fails to compile, naming the first event missing. A handler that must keep every event
// (to tell it again, or to write it down) asserts it.
template <class H>
inline constexpr bool declaresEveryEvent = sizeof(detail::EveryEventDeclared<H>) > 0;

enum class Status : std::uint8_t {
    Ok,
    NotRtf,        // does not start with "{\rtf"
    Unbalanced,    // a closing brace with no group open
    Truncated,     // the input ends inside a group, an escape or \bin data
    TooDeep,       // groups nested deeper than MAX_GROUP_DEPTH
    Stopped,       // the handler returned non-zero
};

// Groups nested deeper than this are refused: real documents stay below a few dozen levels, and the
// bound keeps the state stack, which costs memory per level, small whatever the input.
inline constexpr std::size_t MAX_GROUP_DEPTH = 1024;

// Word keeps at most 64 tab stops in a paragraph; more are ignored, so a hostile paragraph cannot
// grow the list the reader keeps.
inline constexpr std::size_t MAX_TAB_STOPS = 64;

struct Result {
    Status status = Status::Ok;
    std::size_t offset = 0;    // where reading stopped; the input's size when it was read whole
    int handlerValue = 0;      // Status::Stopped: what the handler returned

    bool ok() const { return status == Status::Ok; }
};

struct ReadOptions {
    // Stretches of text, hex escapes, \uN and the braces and control words among them are read by
    // one scan instead of token by token. The events are the same either way; turning it off
    // checks exactly that.
    bool textScan = true;
    // The scan finds the bytes it has to look at with AVX2 where the processor has it; false keeps
    // it to the way every processor has (SSE2 on x86-64). The events are the same either way.
    bool wideScan = true;
    // Threads that may read parts of a long document at once (0: one per processor, and no more
    // than one per 4 MiB of the document, beyond which the calling thread is what waits). The events
    // are the same however it is read, except that runs of text may also be split where parts meet,
    // and the handler is still called from the calling thread only, in document order.
    unsigned threads = 1;
    // Documents shorter than twice this are read in one piece, and parts are no shorter.
    std::size_t minPartSize = 128 * 1024;
    // Told now and then, in the calling thread and with offsets that only grow, that the reader
    // will need no byte before `offset` again: a caller that holds the input in pages it can drop
    // (a mapped file) may let those go, so that a long document is not held in memory whole.
    std::function<void(std::size_t offset)> passed = nullptr;
};

// Reads the RTF document in `input` and reports its content to `handler`. What could be read before
// an error is still delivered, and end() is called in every case but Status::Stopped.
// Never throws but std::bad_alloc, and what the handler throws; any byte string is safe.
Result read(std::string_view input, Handler &handler, const ReadOptions &options = {});

// A one-line English message for a result, e.g. "unbalanced braces: '}' without '{' at byte 57".
std::string describe(const Result &result);

} // namespace rtf
