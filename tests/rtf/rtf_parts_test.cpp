// Tests of reading in parts: long documents read by several threads give the events, status and
// offset of one reading, whatever the guesses; a handler's stop from any kind of event ends both
// readings at the same place; and input said to be passed is never read again.
#include "rtf_cases.h"

#include <gtest/gtest.h>

#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// A long document read in parts by several threads gives the events of one reading

// What a reading reports, with the pieces of one run of text joined.
struct Reading {
    std::string events;
    std::vector<std::string> fonts;
    std::size_t colors = 0;
    std::vector<rtf::RowDefinition> definitions;
    rtf::Result result;
};

Reading readWith(std::string_view input, const rtf::ReadOptions &options)
{
    RecordingHandler handler;
    Reading reading;
    reading.result = rtf::read(input, handler, options);
    reading.events = handler.events;
    for (const rtf::FontEntry &font : handler.fonts)
        reading.fonts.push_back(std::to_string(font.index) + " " + font.name + " " + std::to_string(font.codePage));
    reading.colors = handler.colors.size();
    reading.definitions = handler.definitions;
    return reading;
}

// Every way of cutting a document into parts that the checks below try: threads, and the shortest
// part, from a few bytes (many parts, each begun from a guess) to a sizeable stretch. With three
// threads the text scan finds the bytes it looks at the portable way, with the others as the
// processor allows.
const unsigned PART_THREADS[] = {2, 3, 8};
const std::size_t PART_SIZES[] = {7, 61, 1000};

void expectSameInParts(const std::string &input)
{
    const Reading whole = readWith(input, {});
    rtf::Result plainResult;
    const std::string plain = rtf::toPlainText(input, &plainResult);
    for (const unsigned threads : PART_THREADS) {
        for (const std::size_t partSize : PART_SIZES) {
            SCOPED_TRACE(testing::Message() << threads << " threads, parts of at least " << partSize << " bytes");
            const rtf::ReadOptions options{.wideScan = threads != 3, .threads = threads, .minPartSize = partSize};
            const Reading parts = readWith(input, options);
            EXPECT_EQ(parts.events, whole.events);
            EXPECT_EQ(parts.fonts, whole.fonts);
            EXPECT_EQ(parts.colors, whole.colors);
            EXPECT_TRUE(parts.definitions == whole.definitions) << "row definitions differ";
            EXPECT_EQ(parts.result.status, whole.result.status) << rtf::describe(parts.result);
            EXPECT_EQ(parts.result.offset, whole.result.offset);

            // The plain-text handler takes runs across changes of properties: another path.
            rtf::PlainTextHandler handler;
            const rtf::Result result = rtf::read(input, handler, options);
            EXPECT_EQ(handler.text(), plain);
            EXPECT_EQ(result.status, plainResult.status);
            EXPECT_EQ(result.offset, plainResult.offset);
        }
    }
}

TEST(PartsOfEveryCase, ReadAsInOnePiece)
{
    for (const std::string &input : everyCaseDocument()) {
        SCOPED_TRACE(input.substr(0, 120));
        expectSameInParts(input);
    }
}

// Long documents in which the state where a part starts is hard to guess, or where what a part
// holds belongs to something that began in an earlier one.
struct PartsCase {
    std::string name;
    std::function<std::string()> make;
};

void PrintTo(const PartsCase &row, std::ostream *out)
{
    *out << row.name;
}

class Parts : public testing::TestWithParam<PartsCase> {};

TEST_P(Parts, ReadAsInOnePiece)
{
    expectSameInParts(GetParam().make());
}

const std::string PARTS_HEADER = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                                 "{\\f1\\fswiss\\fcharset204 Arial Cyr;}{\\f2\\froman\\fcharset2 Symbol;}}"
                                 "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\r\n";

// Fonts in a double-byte page and symbol fonts beside the others.
const std::string EAST_ASIAN_HEADER = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                                      "{\\f3\\fnil\\fcharset128 MS Gothic;}{\\f4\\fnil\\fcharset2 Wingdings;}"
                                      "{\\f5\\froman\\fcharset2 Wingdings 2;}{\\f6\\froman\\fcharset2 Symbol;}}\r\n";

const PartsCase PARTS_CASES[] = {
    {"ParagraphsThatResetTheirProperties",
     [] { return PARTS_HEADER + repeat("\\pard\\plain\\f0\\fs22\\sa120 caf\\'e9 {\\b negrita} \\u1074\\'3f\\par\r\n", 500) + "}"; }},
    {"PropertiesSwitchedAtTheTopAndNeverReset",
     [] { return PARTS_HEADER + repeat("\\b a\\b0 b\\i c\\f1 \\'e0\\'e1\\f0 \\'e9\\ul d\\ulnone\\cf2 e\\par\\qc ", 700) + "}"; }},
    {"UnicodeSkipCountChangedAtTheTop",
     [] { return PARTS_HEADER + repeat("\\uc2 \\u233\\'e9\\'e9 x\\uc0 \\u233 y\\uc1 \\u233?z \\u-10179?\\u-8704?", 700) + "}"; }},
    {"HiddenStretches", [] { return PARTS_HEADER + repeat("visible \\v oculto {\\v0 dentro} \\v0 otra vez ", 700) + "}"; }},
    {"OneSkippedDestinationOverManyParts",
     [] { return PARTS_HEADER + "antes{\\*\\cosa " + repeat("{x}\\par y\\'e9 ", 3000) + "}despues}"; }},
    {"OneFieldResultOverManyParts",
     [] { return PARTS_HEADER + "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt " + repeat("{\\ul enlace} largo\\par ", 2000) + "}}fin}"; }},
    {"NotesAndLinksInEveryPart",
     [] {
         return PARTS_HEADER + "\\aftnnrlc " + repeat("a{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} nota\\par}"
                                                "{\\field{\\*\\fldinst HYPERLINK \"http://x/\\'e9\" \\\\l \"b\"}{\\fldrslt enlace}} "
                                                "{\\chftn{\\*\\footnote\\ftnalt \\chftn fin}}"
                                                "{\\field{\\*\\fldinst SYMBOL 183 \\\\f \"Symbol\"}{\\fldrslt}}\\par ", 800) + "}";
     }},
    {"OneNoteOverManyParts",
     [] { return PARTS_HEADER + "a{\\chftn}{\\footnote " + repeat("{\\i nota} larga\\par ", 2000) + "}b}"; }},
    {"TableRowsOverManyParts",
     [] { return PARTS_HEADER + "\\trowd\\cellx1000\\cellx2000 " + repeat("\\intbl uno\\cell {\\b dos}\\par tres\\cell\\row ", 1500) + "\\pard fin}"; }},
    {"TableDefinitionsOverManyParts",
     [] {
         return PARTS_HEADER
                + repeat("\\trowd\\trgaph108\\trleft-108\\trbrdrt\\brdrs\\brdrw10\\clvmgf\\clcbpat2\\clbrdrb\\brdrdb\\brdrcf1\\cellx1000"
                         "\\clmgf\\clvertalc\\cellx2000\\clmrg\\cellx3000\\pard\\intbl a\\cell b\\cell\\cell\\row "
                         "\\trowd\\clvmrg\\cellx1000\\clshdng2500\\cellx3000\\pard\\intbl\\cell c\\cell\\row\\pard fuera\\par ", 600)
                + "}";
     }},
    {"RowDefinitionSetOnceAtTheTop",
     [] { return PARTS_HEADER + "\\trowd\\clbrdrt\\brdrs\\cellx1000\\clcbpat2\\cellx2500 " + repeat("\\intbl x\\cell y\\cell\\row ", 3000) + "}"; }},
    {"NestedTablesOverManyParts",
     [] {
         return PARTS_HEADER
                + repeat("\\trowd\\cellx2000\\cellx5000\\pard\\intbl\\itap1 fuera\\cell antes\\par\\pard\\intbl\\itap2 x\\nestcell y\\nestcell"
                         "{\\*\\nesttableprops\\trowd\\clcbpat1\\cellx1000\\cellx2000\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap1\\cell"
                         "{\\trowd\\cellx2000\\cellx5000\\row}\\pard ", 700)
                + "}";
     }},
    {"BinaryDataFullOfBraces",
     [] { return PARTS_HEADER + repeat("texto{\\*\\pict\\bin8 }}}}{{{{}\\bin4 {{\\\\ mas ", 1500) + "}"; }},
    // Pictures whose data runs over several parts, a part's lead often starting inside it.
    {"PicturesOverManyParts",
     [] {
         return PARTS_HEADER + repeat("texto {\\b antes}{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn a}{\\sv 1}}}\\pngblip\\picw9 "
                                      + repeat("89504e470d0a1a0a\r\n", 300) + "}}{\\nonshppict{\\pict\\wmetafile8 " + repeat("0102", 500)
                                      + "}}\\par{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv{\\pict\\pngblip 00}}}}{\\shprslt{\\pict\\emfblip\\bin600 "
                                      + repeat("}{\\x", 120) + "}}} despues\\par ",
                                      60)
                + "}";
     }},
    {"DeeplyNestedGroups", [] { return PARTS_HEADER + repeat(repeat("{\\i ", 40) + "hondo" + repeat("}", 40) + " ", 300) + "}"; }},
    {"RawUtf8", [] { return std::string("{\\rtf1\\ansi\\ansicpg65001 ") + repeat("a\xC3\xB1o \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 ", 3000) + "}"; }},
    {"SymbolFontAtTheTop", [] { return PARTS_HEADER + repeat("\\f2 abg\\'b7\\f0 abg ", 3000) + "}"; }},
    // Parts meet between lead and trail bytes, written as escapes, raw bytes and plain characters,
    // and leads cut off by a group's end or a word.
    {"DoubleByteFontSwitchedAtTheTop",
     [] {
         return EAST_ASIAN_HEADER
                + repeat("\\f3 \\'93\\'fa\\'96\\'7b\\'8c\\'ea\\'83e\\'83X\\'83g\\'95\\\\\\f0 abc {\\f3\\'93}\\f3\\'93\\b x\\b0\\par\r\n", 1500)
                + "}";
     }},
    {"DoubleBytePageForTheWholeDocument",
     [] {
         return "{\\rtf1\\ansi\\ansicpg932 " + repeat("\x93\xfa\\'96\\'7b{\\b \\'8c\xea}\\'83e \x83X\x83g\\'b1 \\uc2\\u26085\\'93\\'fa\\uc1\\par ", 3000)
                + "}";
     }},
    {"DoubleByteFontFromTheMiddleOn",
     [] { return EAST_ASIAN_HEADER + repeat("\\'93\\'fa ", 4000) + "\\f3 " + repeat("\\'93\\'fa ", 4000) + "}"; }},
    {"SymbolFontsSwitchedAtTheTop",
     [] { return EAST_ASIAN_HEADER + repeat("\\f4\\'a7 J\\u61514?\\f5 P\\f6\\'b7 a\\f0  x\\u61623?\\par ", 3000) + "}"; }},
    // Set once, far from most parts: guesses made from the head's state are wrong after it.
    {"BoldFromTheMiddleOn", [] { return PARTS_HEADER + repeat("normal\\par ", 4000) + "\\b " + repeat("negrita\\par ", 4000) + "}"; }},
    {"SkipCountFromTheMiddleOn",
     [] { return PARTS_HEADER + repeat("\\u233?a ", 3000) + "\\uc0 " + repeat("\\u233?b ", 3000) + "}"; }},
    {"CyrillicFontFromTheMiddleOn", [] { return PARTS_HEADER + repeat("\\'e0\\'e9 ", 4000) + "\\f1 " + repeat("\\'e0\\'e9 ", 4000) + "}"; }},
    {"TabStopsFromTheMiddleOn",
     [] { return PARTS_HEADER + repeat("a\\tab b\\par ", 4000) + "\\tqr\\tx5000 " + repeat("c\\tab d\\par ", 4000) + "}"; }},
    {"TabStopsSetInEveryParagraph",
     [] { return PARTS_HEADER + repeat("\\pard\\tx720\\tldot\\tqr\\tx9000\\sl-300 x\\tab y\\par ", 3000) + "}"; }},
    {"HiddenFromTheMiddleOn", [] { return PARTS_HEADER + repeat("visto\\line ", 4000) + "\\v " + repeat("oculto\\line ", 4000) + "}"; }},
    // The head ends inside a group; later groups at that depth sit in a bold document.
    {"EnclosingStateChangedAfterTheHead",
     [] { return PARTS_HEADER + "{\\i " + repeat("x ", 3000) + "}\\b " + repeat("{\\plain en grupo} fuera ", 3000) + "}"; }},
    {"EndsTooEarly", [] { return PARTS_HEADER + repeat("{\\b abierto \\par ", 1000); }},
    {"ClosingBraceTooMany", [] { return PARTS_HEADER + repeat("bien \\par ", 1000) + "}}" + repeat("de mas \\par ", 1000); }},
    {"TextAfterTheEnd", [] { return PARTS_HEADER + repeat("bien \\par ", 2000) + "}\r\n" + repeat("resto ", 2000); }},
};
INSTANTIATE_TEST_SUITE_P(Cases, Parts, testing::ValuesIn(PARTS_CASES), rowName<PartsCase>);

// Stops at the n-th paragraph end, counting the paragraphs on the way.
class StopAtParagraph : public RecordingHandler {
public:
    explicit StopAtParagraph(int n) : m_left(n) {}
    int paragraphEnd(const rtf::ParaProps &props) override
    {
        RecordingHandler::paragraphEnd(props);
        return --m_left == 0 ? 9 : 0;
    }

private:
    int m_left;
};

TEST(PartsStop, AHandlerStopsReadingWhereItWouldInOnePiece)
{
    const std::string input = PARTS_HEADER + repeat("\\pard uno {\\b dos}\\par\r\n", 2000) + "}";
    for (const int n : {1, 700, 1999}) {
        StopAtParagraph whole(n);
        const rtf::Result expected = rtf::read(input, whole);
        StopAtParagraph parts(n);
        const rtf::Result result = rtf::read(input, parts, rtf::ReadOptions{.threads = 4, .minPartSize = 100});
        EXPECT_EQ(result.status, rtf::Status::Stopped) << n;
        EXPECT_EQ(result.handlerValue, 9) << n;
        EXPECT_EQ(result.offset, expected.offset) << n;
        EXPECT_EQ(parts.events, whole.events) << n;
    }
}

// A handler that stops the reader from one kind of event: at the n-th event of that kind, or for
// text at the run that completes a marker word (pieces of one run count as one, so where parts meet
// changes nothing). Its transcript names fonts and colour tables too, and marks where it stopped.
enum class StopKind { Text, Paragraph, Font, ColorTable, Row, Cell, LineBreak };

class StopAtEvent : public RecordingHandler {
public:
    StopAtEvent(StopKind kind, int nth) : m_kind(kind), m_left(nth) {}

    std::size_t stoppedAt = std::string::npos;   // the transcript's length at the stop

    int font(const rtf::FontEntry &entry) override
    {
        RecordingHandler::font(entry);
        events += tag(rtf::Event::font) + entry.name;
        return stopIf(StopKind::Font);
    }
    int colorTable(const std::vector<rtf::Color> &table) override
    {
        RecordingHandler::colorTable(table);
        events += tag(rtf::Event::colorTable) + std::to_string(table.size());
        return stopIf(StopKind::ColorTable);
    }
    int text(std::string_view utf8, const rtf::CharProps &props) override
    {
        RecordingHandler::text(utf8, props);
        if (m_kind == StopKind::Text && stoppedAt == std::string::npos && events.find(STOP_MARKER) != std::string::npos)
            return stop();
        return 0;
    }
    int paragraphEnd(const rtf::ParaProps &props) override
    {
        RecordingHandler::paragraphEnd(props);
        return stopIf(StopKind::Paragraph);
    }
    int rowStart(int cells) override
    {
        RecordingHandler::rowStart(cells);
        return stopIf(StopKind::Row);
    }
    int cellEnd(const rtf::ParaProps &props) override
    {
        RecordingHandler::cellEnd(props);
        return stopIf(StopKind::Cell);
    }
    int lineBreak(const rtf::CharProps &props) override
    {
        RecordingHandler::lineBreak(props);
        return stopIf(StopKind::LineBreak);
    }

    static constexpr std::string_view STOP_MARKER = "ALTO";

private:
    int stopIf(StopKind kind) { return kind == m_kind && --m_left == 0 ? stop() : 0; }
    int stop()
    {
        stoppedAt = events.size();
        return 5;
    }

    StopKind m_kind;
    int m_left;
};

struct StopCase {
    std::string name;
    StopKind kind;
    int nth;
    std::function<std::string()> make;
};

void PrintTo(const StopCase &row, std::ostream *out)
{
    *out << row.name;
}

class StopFromEvent : public testing::TestWithParam<StopCase> {};

TEST_P(StopFromEvent, EndsReadingThereInOnePieceAndInParts)
{
    const std::string input = GetParam().make();
    StopAtEvent whole(GetParam().kind, GetParam().nth);
    const rtf::Result expected = rtf::read(input, whole);
    ASSERT_EQ(expected.status, rtf::Status::Stopped) << rtf::describe(expected);
    EXPECT_EQ(expected.handlerValue, 5);
    EXPECT_EQ(whole.events.size(), whole.stoppedAt) << "no event after the stop: " << whole.events.substr(whole.stoppedAt);
    for (const unsigned threads : PART_THREADS) {
        for (const std::size_t partSize : PART_SIZES) {
            SCOPED_TRACE(testing::Message() << threads << " threads, parts of at least " << partSize << " bytes");
            StopAtEvent parts(GetParam().kind, GetParam().nth);
            const rtf::Result result = rtf::read(input, parts, rtf::ReadOptions{.threads = threads, .minPartSize = partSize});
            EXPECT_EQ(result.status, rtf::Status::Stopped) << rtf::describe(result);
            EXPECT_EQ(result.handlerValue, 5);
            EXPECT_EQ(result.offset, expected.offset);
            EXPECT_EQ(parts.events, whole.events);
        }
    }
}

// Paragraphs with line breaks and bold words, a table, and the marker word in a run of its own
// halfway through: every kind of event, with many parts before and after the stop.
std::string everyKindOfEvent()
{
    const std::string body = repeat("\\pard uno {\\b dos}\\line tres\\par\r\n", 1500);
    return PARTS_HEADER + body + "\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row\\pard antes {\\i ALTO} despues\\par\r\n"
           + body + "}";
}

const StopCase STOP_CASES[] = {
    {"Text", StopKind::Text, 1, everyKindOfEvent},
    {"ParagraphEnd", StopKind::Paragraph, 1200, everyKindOfEvent},
    {"SecondFont", StopKind::Font, 2, everyKindOfEvent},
    {"ColourTable", StopKind::ColorTable, 1, everyKindOfEvent},
    {"Row", StopKind::Row, 1, everyKindOfEvent},
    {"SecondCell", StopKind::Cell, 2, everyKindOfEvent},
    {"LineBreak", StopKind::LineBreak, 1400, everyKindOfEvent},
    // The font table is cut off inside its last entry: the entry is reported as the document ends.
    {"FontAtACutOffEnd", StopKind::Font, 2, [] { return std::string("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Times"); }},
    // Entries without their own groups, one after the other in one stretch of text.
    {"FontInATableWithoutGroups", StopKind::Font, 1, [] { return "{\\rtf1{\\fonttbl\\f0 Arial;\\f1 Times;}" + repeat("texto\\par ", 300) + "}"; }},
};
INSTANTIATE_TEST_SUITE_P(Cases, StopFromEvent, testing::ValuesIn(STOP_CASES), rowName<StopCase>);

// ---------------------------------------------------------------------------------------------
// A reader that says it has passed part of its input never looks at that part again

#if defined(__unix__)
// A document in pages of its own, made unreadable as soon as the reader says it has passed them:
// a look back would fault. Also checks that the offsets only grow, stay within the document and
// come from the thread that called read().
class GuardedInput {
public:
    explicit GuardedInput(std::string_view text)
        : m_page(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))), m_size(text.size()),
          m_mapped((text.size() / m_page + 1) * m_page)
    {
        void *pages = ::mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            throw std::runtime_error("mmap");
        m_data = static_cast<char *>(pages);
        std::memcpy(m_data, text.data(), text.size());
        ::mprotect(m_data, m_mapped, PROT_READ);
    }
    ~GuardedInput() { ::munmap(m_data, m_mapped); }
    GuardedInput(const GuardedInput &) = delete;
    GuardedInput &operator=(const GuardedInput &) = delete;

    std::string_view text() const { return std::string_view(m_data, m_size); }
    std::size_t calls() const { return m_calls; }
    std::size_t closed() const { return m_closed; }

    std::function<void(std::size_t)> passed()
    {
        return [this](std::size_t offset) {
            ++m_calls;
            EXPECT_EQ(std::this_thread::get_id(), m_reading);
            EXPECT_GE(offset, m_last);
            EXPECT_LE(offset, m_size);
            m_last = offset;
            const std::size_t until = offset / m_page * m_page;
            if (until > m_closed) {
                ::mprotect(m_data + m_closed, until - m_closed, PROT_NONE);
                m_closed = until;
            }
        };
    }

private:
    std::size_t m_page;
    std::size_t m_size;
    std::size_t m_mapped;
    char *m_data = nullptr;
    std::thread::id m_reading = std::this_thread::get_id();
    std::size_t m_calls = 0;
    std::size_t m_last = 0;
    std::size_t m_closed = 0;
};

TEST(PassedInput, IsNeverReadAgain)
{
    // Long enough for a reading in one piece to say it passed something, with what is hardest
    // in parts: state from far back, groups over many parts, and a table.
    std::vector<std::string> inputs;
    for (const PartsCase &row : PARTS_CASES)
        inputs.push_back(row.make());
    inputs.push_back(PARTS_HEADER + repeat("\\pard\\plain\\f0 caf\\'e9 {\\b negrita} \\u1074\\'3f {\\*\\x y}\\par\r\n", 20000)
                     + "\\trowd\\cellx100 \\intbl a\\cell\\row}");
    for (const std::string &input : inputs) {
        for (const unsigned threads : {1u, 3u, 8u}) {
            for (const std::size_t partSize : {std::size_t{61}, std::size_t{4096}}) {
                SCOPED_TRACE(testing::Message() << threads << " threads, parts of at least " << partSize << " bytes, "
                                                << input.substr(0, 100));
                const Reading expected = readWith(input, {.threads = threads, .minPartSize = partSize});
                GuardedInput guarded(input);
                const Reading reading = readWith(guarded.text(), {.threads = threads, .minPartSize = partSize, .passed = guarded.passed()});
                EXPECT_EQ(reading.events, expected.events);
                EXPECT_EQ(reading.result.status, expected.result.status);
                EXPECT_EQ(reading.result.offset, expected.result.offset);
                // Said at least once a long document, and never long before the end.
                if (input.size() > 600 * 1024 || threads > 1) {
                    EXPECT_GT(guarded.calls(), 0u);
                }
            }
        }
    }
}

// A body of one long line, as some writers put a whole paragraph or document: passing its text is
// told as it goes, so that a caller lets go of it while the rest is read, not only at the end.
TEST(PassedInput, IsToldAlongOneLongLine)
{
    const std::string input = PARTS_HEADER + repeat("La dosis habitual se toma con agua. ", 48 * 1024) + "}";
    const Reading expected = readWith(input, {.threads = 1, .minPartSize = 61});
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        GuardedInput guarded(input);
        const Reading reading = readWith(guarded.text(), {.threads = threads, .passed = guarded.passed()});
        EXPECT_EQ(reading.events, expected.events);
        EXPECT_EQ(reading.result.status, rtf::Status::Ok);
        EXPECT_GE(guarded.closed(), input.size() / 2);
        EXPECT_GE(guarded.calls(), 3u);   // not once, at the end
    }
}
#endif

} // namespace
