// Tests of the sequential reader through the plain-text handler and a recording handler: the guide's
// own document, one table per feature, the errors, a handler's stop, hostile inputs, and the text
// scan against the token-by-token path.
#include "rtf_cases.h"
#include "codepages.h"
#include "words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// The guide's own document

class GuideDocument : public testing::Test {
protected:
    std::string document = readFile(RTF_GUIDE_DOCUMENT);
};

TEST_F(GuideDocument, ReadsAsOneWordInFontTwoAtEightAndAHalfPoints)
{
    ASSERT_EQ(document.size(), 220u);
    RecordingHandler handler;
    const rtf::Result result = rtf::read(document, handler);

    EXPECT_TRUE(result.ok()) << rtf::describe(result);
    EXPECT_EQ(result.offset, 220u);
    EXPECT_EQ(handler.events, "[f2 fs17]descripcion|P|E");
    ASSERT_EQ(handler.runs.size(), 1u);
    EXPECT_EQ(handler.runs[0].foreground, -1) << "no colour is applied to the text";
    ASSERT_EQ(handler.paragraphs.size(), 1u);
    EXPECT_EQ(handler.paragraphs[0], rtf::ParaProps{});
}

TEST_F(GuideDocument, ReportsItsFontAndColourTables)
{
    RecordingHandler handler;
    rtf::read(document, handler);

    ASSERT_EQ(handler.fonts.size(), 3u);
    EXPECT_EQ(handler.fonts[0].name, "MS Sans Serif");
    EXPECT_EQ(handler.fonts[0].family, rtf::FontFamily::Swiss);
    EXPECT_EQ(handler.fonts[1].name, "Symbol");
    EXPECT_EQ(handler.fonts[1].charset, 2);
    EXPECT_EQ(handler.fonts[1].codePage, rtf::CODE_PAGE_SYMBOL);
    EXPECT_EQ(handler.fonts[2].index, 2);
    EXPECT_EQ(handler.fonts[2].name, "MS Sans Serif");
    ASSERT_EQ(handler.colors.size(), 1u);
    EXPECT_FALSE(handler.colors[0].automatic);
    EXPECT_EQ(handler.colors[0].red + handler.colors[0].green + handler.colors[0].blue, 0);
}

// What a font table entry tells, as "index:name/alternative(family)" per entry.
struct FontTableCase {
    std::string name;
    std::string rtf;
    std::string fonts;
};

std::string describeFonts(const std::vector<rtf::FontEntry> &fonts)
{
    std::string out;
    for (const rtf::FontEntry &font : fonts) {
        out += (out.empty() ? "" : " ") + std::to_string(font.index) + ":" + font.name;
        if (!font.alternative.empty())
            out += "/" + font.alternative;
        out += "(" + std::to_string(static_cast<int>(font.family)) + ")";
    }
    return out;
}

class FontTable : public testing::TestWithParam<FontTableCase> {};

TEST_P(FontTable, EntriesKeepTheirNames)
{
    RecordingHandler handler;
    EXPECT_TRUE(rtf::read(GetParam().rtf, handler).ok());
    EXPECT_EQ(describeFonts(handler.fonts), GetParam().fonts);
}

// Family numbers: 1 roman, 2 swiss, 3 modern.
const FontTableCase FONT_TABLE_CASES[] = {
    {"WordsPanoseGroupBeforeTheName",
     "{\\rtf1{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}}}", "0:Times New Roman(1)"},
    {"AlternativeFace", "{\\rtf1{\\fonttbl{\\f1\\fmodern\\fprq1{\\*\\panose 02070309020205020404}{\\*\\falt Courier}Courier New;}}}",
     "1:Courier New/Courier(3)"},
    {"AlternativeAfterTheNameAndEmbeddedFont",
     "{\\rtf1{\\fonttbl{\\f2\\fswiss{\\*\\fname Arial;}{\\*\\fontemb{\\*\\fontfile abc}}Arial{\\*\\falt Helvetica};}}}", "2:Arial/Helvetica(2)"},
    {"EntriesWithoutGroups", "{\\rtf1{\\fonttbl\\f0\\fswiss Helvetica;\\f1\\froman Times;}}", "0:Helvetica(2) 1:Times(1)"},
    {"EntryEndedByItsGroupWithoutSemicolon", "{\\rtf1{\\fonttbl{\\f0\\fnil{\\*\\panose 00}Tahoma}{\\f1 Arial;}}}", "0:Tahoma(0) 1:Arial(0)"},
    {"AlternativeOutsideAnEntryIsPassedOver", "{\\rtf1{\\fonttbl{\\*\\falt X}{\\f0 A;}}{\\*\\falt Y}b}", "0:A(0)"},
};
INSTANTIATE_TEST_SUITE_P(Cases, FontTable, testing::ValuesIn(FONT_TABLE_CASES), rowName<FontTableCase>);

TEST_F(GuideDocument, PlainTextIsTheWordOnOneLine)
{
    rtf::Result result;
    EXPECT_EQ(rtf::toPlainText(document, &result), "descripcion\n");
    EXPECT_TRUE(result.ok());
}

// ---------------------------------------------------------------------------------------------
// Plain text, one table of small documents per feature (the tables are in rtf_cases.h)

class PlainTextCase : public testing::TestWithParam<TextCase> {};

TEST_P(PlainTextCase, ReadsAsExpected)
{
    expectPlainText(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Unicode, PlainTextCase, testing::ValuesIn(UNICODE_CASES), rowName<TextCase>);
INSTANTIATE_TEST_SUITE_P(Destinations, PlainTextCase, testing::ValuesIn(DESTINATION_CASES), rowName<TextCase>);
INSTANTIATE_TEST_SUITE_P(Breaks, PlainTextCase, testing::ValuesIn(BREAK_CASES), rowName<TextCase>);
INSTANTIATE_TEST_SUITE_P(WriterForms, PlainTextCase, testing::ValuesIn(WRITER_FORM_CASES), rowName<TextCase>);

// ---------------------------------------------------------------------------------------------
// Formatting: the character properties of each run and the paragraph properties of each end

class Formatting : public testing::TestWithParam<EventCase> {};

TEST_P(Formatting, ReportsTheProperties)
{
    EXPECT_EQ(record(GetParam().rtf), GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(Cases, Formatting, testing::ValuesIn(FORMATTING_CASES), rowName<EventCase>);
INSTANTIATE_TEST_SUITE_P(Pictures, Formatting, testing::ValuesIn(PICTURE_CASES), rowName<EventCase>);
INSTANTIATE_TEST_SUITE_P(FieldsAndNotes, Formatting, testing::ValuesIn(FIELD_NOTE_CASES), rowName<EventCase>);

// ---------------------------------------------------------------------------------------------
// Errors: a value with the offset, and what came before is still delivered

class Errors : public testing::TestWithParam<ErrorCase> {};

TEST_P(Errors, AreReportedWithTheirOffset)
{
    rtf::Result result;
    const std::string text = rtf::toPlainText(GetParam().rtf, &result);
    EXPECT_EQ(result.status, GetParam().status) << rtf::describe(result);
    EXPECT_EQ(result.offset, GetParam().offset);
    EXPECT_EQ(text, GetParam().text);
    EXPECT_NE(rtf::describe(result).find(std::to_string(GetParam().offset)), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, Errors, testing::ValuesIn(ERROR_CASES), rowName<ErrorCase>);

TEST(ErrorsDepth, NestingBeyondTheBoundIsRefusedAtItsBrace)
{
    const std::string input = "{\\rtf1 a" + repeat("{", rtf::MAX_GROUP_DEPTH + 10);
    rtf::Result result;
    EXPECT_EQ(rtf::toPlainText(input, &result), "a\n");
    EXPECT_EQ(result.status, rtf::Status::TooDeep);
    EXPECT_EQ(result.offset, 8 + rtf::MAX_GROUP_DEPTH - 1);
}

// A picture's data is held in memory whole; past 64 MiB the picture is dropped, and only it.
TEST(PictureBound, PictureBeyondItIsNotToldAndNothingElseIsLost)
{
    const std::size_t size = (std::size_t{64} << 20) + 1;
    const std::string input = "{\\rtf1 a{\\pict\\pngblip\\bin" + std::to_string(size) + " " + std::string(size, '}')
                              + "}b{\\pict\\pngblip 01}\\par}";
    rtf::Result result;
    EXPECT_EQ(record(input, &result), "[]ab|Ipng:01|P|E");
    EXPECT_TRUE(result.ok()) << rtf::describe(result);
}

TEST(PictureStop, AHandlerStopsReadingAtAPicture)
{
    RecordingHandler handler;
    handler.stopAfter = 1;   // the text before it, then the picture
    const std::string input = "{\\rtf1 a{\\pict\\pngblip 01}b}";
    const rtf::Result result = rtf::read(input, handler);
    EXPECT_EQ(result.status, rtf::Status::Stopped);
    EXPECT_EQ(result.offset, input.rfind('b'));   // right after the picture's group
    EXPECT_EQ(handler.events, "[]a|Ipng:01");
}

// A handler that shows pictures has more of the document read than the plain text, which has
// pictures and shapes passed over; reading still ends alike, at the same offset.
TEST(PictureReading, EndsAsForThePlainTextOnEveryCase)
{
    for (const std::string &input : everyCaseDocument()) {
        SCOPED_TRACE(input.substr(0, 120));
        rtf::Result plain;
        rtf::toPlainText(input, &plain);
        rtf::Result withPictures;
        record(input, &withPictures);
        EXPECT_EQ(withPictures.status, plain.status);
        EXPECT_EQ(withPictures.offset, plain.offset);
    }
}

TEST(HandlerStop, StopsReadingAndPassesTheValueBack)
{
    RecordingHandler handler;
    handler.stopAfter = 4;   // three fonts, the colour table, then the text
    const rtf::Result result = rtf::read(readFile(RTF_GUIDE_DOCUMENT), handler);
    EXPECT_EQ(result.status, rtf::Status::Stopped);
    EXPECT_EQ(result.handlerValue, 7);
    EXPECT_EQ(handler.events, "[f2 fs17]descripcion") << "nothing is reported after the stop, not even the end";
}

// ---------------------------------------------------------------------------------------------
// Hostile documents: each must end cleanly, in bounded time and memory

struct HostileCase {
    std::string name;
    std::function<std::string()> make;
    rtf::Status status;
};

void PrintTo(const HostileCase &row, std::ostream *out)
{
    *out << row.name;
}

class Hostile : public testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, EndsCleanly)
{
    const std::string input = GetParam().make();
    rtf::Result result;
    const std::string text = rtf::toPlainText(input, &result);
    EXPECT_EQ(result.status, GetParam().status) << rtf::describe(result);
    EXPECT_LE(result.offset, input.size());
    EXPECT_LE(text.size(), 4 * input.size() + 16);
}

const std::size_t MEGA = 1 << 20;

const HostileCase HOSTILE_CASES[] = {
    {"MillionOpenBraces", [] { return "{\\rtf1 " + repeat("{", MEGA); }, rtf::Status::TooDeep},
    {"MillionNestedGroupsInsideSkippedDestination",
     [] { return "{\\rtf1 {\\*\\x " + repeat("{", MEGA) + repeat("}", MEGA) + "}ok}"; }, rtf::Status::Ok},
    {"MillionNestedGroupsInUnicodeFallback",
     [] { return "{\\rtf1 \\u233" + repeat("{", MEGA) + repeat("}", MEGA) + "ok}"; }, rtf::Status::Ok},
    {"MillionClosingBraces", [] { return "{\\rtf1 a}" + repeat("}", MEGA); }, rtf::Status::Ok},
    {"DeepBalancedNestingBelowTheBound",
     [] { return "{\\rtf1 " + repeat("{\\b ", 1000) + "x" + repeat("}", 1000) + "}"; }, rtf::Status::Ok},
    {"HugeBinaryCount", [] { return std::string("{\\rtf1 \\bin2147483647 x}"); }, rtf::Status::Truncated},
    {"BinaryCountBeyond32Bits", [] { return std::string("{\\rtf1 \\bin99999999999999999999 x}"); }, rtf::Status::Truncated},
    {"HugeParameters",
     [] { return std::string("{\\rtf1\\fs99999999999\\li-99999999999\\u99999999999\\uc99999999999\\cf99999999999 a\\f-2147483648 b}"); },
     rtf::Status::Ok},
    {"MegabyteControlWord", [] { return "{\\rtf1 \\" + repeat("a", MEGA) + " x}"; }, rtf::Status::Ok},
    {"MegabyteOfDigits", [] { return "{\\rtf1 \\fs" + repeat("9", MEGA) + " x}"; }, rtf::Status::Ok},
    {"ManyUnicodeEscapesWithHugeSkip", [] { return "{\\rtf1\\uc2147483647 " + repeat("\\u233 ", 100000) + "}"; }, rtf::Status::Ok},
    {"ManyLoneSurrogates", [] { return "{\\rtf1 " + repeat("\\u55357 ", 100000) + "}"; }, rtf::Status::Ok},
    {"NulBytes", [] { return "{\\rtf1 a" + std::string(1000, '\0') + "b}"; }, rtf::Status::Ok},
    {"OddBackslashes", [] { return "{\\rtf1 " + repeat("\\", 100001); }, rtf::Status::Truncated},
    {"HeaderOnly", [] { return std::string("{\\rtf"); }, rtf::Status::Truncated},
    {"ChainOfIgnorableGroups", [] { return "{\\rtf1 " + repeat("{\\*", 100000); }, rtf::Status::Truncated},
    {"ManyFontsWithHugeIndexes",
     [] {
         std::string s = "{\\rtf1{\\fonttbl";
         for (int i = 0; i < 100000; ++i)
             s += "{\\f" + std::to_string(2147483647 - i) + "\\fcharset" + std::to_string(i % 300) + " F;}";
         return s + "}\\f2147483647 a}";
     },
     rtf::Status::Ok},
    {"HugeColourTable", [] { return "{\\rtf1{\\colortbl" + repeat("\\red999;", 100000) + "}a}"; }, rtf::Status::Ok},
    {"RowWithMillionCellBoundaries", [] { return "{\\rtf1\\trowd" + repeat("\\cellx1", MEGA) + "\\intbl a\\cell\\row}"; }, rtf::Status::Ok},
    {"ManyCellsWithoutRows", [] { return "{\\rtf1 " + repeat("\\cell ", 100000) + "}"; }, rtf::Status::Ok},
    {"PseudoRandomBytes",
     [] {
         std::string s = "{\\rtf1 ";
         std::uint32_t x = 12345;
         for (std::size_t i = 0; i < MEGA; ++i) {
             x = x * 1103515245u + 12345u;
             const char alphabet[] = "{}\\\\\\'abu0123456789-* \r\n\xe9";
             s.push_back(alphabet[(x >> 16) % (sizeof alphabet - 1)]);
         }
         return s;
     },
     rtf::Status::Ok},
};
INSTANTIATE_TEST_SUITE_P(Cases, Hostile, testing::ValuesIn(HOSTILE_CASES), rowName<HostileCase>);

// ---------------------------------------------------------------------------------------------
// The text scan reports exactly what the token-by-token path reports, whichever way it finds the
// bytes it looks at

// Line ends after a document change nothing in it, and let the text scan read all of it: the scan
// leaves the last bytes before the end to the tokens.
std::string padded(const std::string &document)
{
    return document + repeat("\r\n", 48);
}

TEST(TextScan, AgreesWithTheTokenPathOnEveryCase)
{
    std::vector<std::string> inputs = everyCaseDocument();
    // Runs longer than the reader's buffer, and fallbacks of every kind after \u.
    inputs.push_back("{\\rtf1 " + repeat("caf\\'e9 \\u233?x ", 40000) + "}");
    // Each again with line ends after the document, which change nothing else.
    const std::size_t count = inputs.size();
    for (std::size_t i = 0; i < count; ++i) {
        inputs.push_back(padded(inputs[i]));
        RecordingHandler plain;
        RecordingHandler withLineEnds;
        if (rtf::read(inputs[i], plain).ok()) {
            EXPECT_TRUE(rtf::read(inputs.back(), withLineEnds).ok()) << inputs[i].substr(0, 200);
            EXPECT_TRUE(plain.events == withLineEnds.events) << inputs[i].substr(0, 200);
        }
    }
    inputs.push_back("{\\rtf1\\uc1 \\u233\\'e9\\u233 a\\u233{x}\\u233\\b\\u233\r\nz\\uc2\\u233\\'e9\\'e9\\u99999999999 }");
    // A group the scan opens itself, in which a word opens a row (or a nested one) that the text
    // around the group is outside of: the group's end hands the text after it back to the tokens.
    inputs.push_back("{\\rtf1 a{\\b x\\cell y}z\\par b{\\i x\\nestcell y}z\\par}");
    // Question marks as fallbacks, in every spelling, with room after them and at the very end.
    inputs.push_back("{\\rtf1 " + repeat("\\u1074\\'3f\\u1077\\'3F\\u-3913\\'3fa\\u233?\\uc2\\u1074\\'3f\\'3fb\\uc0\\u1074\\'3f\\uc1 ", 20)
                     + "\\u1074\\'3f}");

    for (const std::string &input : inputs) {
        RecordingHandler tokens;
        const rtf::Result b = rtf::read(input, tokens, rtf::ReadOptions{.textScan = false});
        for (const bool wide : {true, false}) {
            SCOPED_TRACE(wide ? "the scan as the processor allows" : "the portable scan");
            RecordingHandler scanned;
            const rtf::Result a = rtf::read(input, scanned, rtf::ReadOptions{.wideScan = wide});
            const auto differ = std::mismatch(scanned.events.begin(), scanned.events.end(), tokens.events.begin(), tokens.events.end());
            EXPECT_TRUE(scanned.events == tokens.events)
                << "from event byte " << (differ.first - scanned.events.begin()) << ": "
                << std::string(differ.first, scanned.events.end()).substr(0, 80) << " / "
                << std::string(differ.second, tokens.events.end()).substr(0, 80) << "\nin " << input.substr(0, 200);
            EXPECT_EQ(a.status, b.status) << input.substr(0, 200);
            EXPECT_EQ(a.offset, b.offset) << input.substr(0, 200);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Every word of the word table, as its row says it behaves

TEST(WordTable, EveryWordReadsToTheEndAlikeInTheScanAndTheTokens)
{
    using rtf::detail::WordKind;
    for (const rtf::detail::Word &word : rtf::detail::WORDS) {
        const std::string name(word.name);
        // Negative and eight-digit parameters, and a '-' that is text, after the longest names too.
        for (const std::string &input : {padded("{\\rtf1 a\\" + name + "1 b\\" + name + "0 c\\par}"),
                                         padded("{\\rtf1 a{\\" + name + " b}c{\\*\\" + name + " d}e\\par}"),
                                         padded("{\\rtf1 a\\" + name + "-5 b\\" + name + "12345678 c\\" + name + "-x\\par}")}) {
            RecordingHandler tokens;
            const rtf::Result b = rtf::read(input, tokens, rtf::ReadOptions{.textScan = false});
            for (const bool wide : {true, false}) {
                RecordingHandler scanned;
                const rtf::Result a = rtf::read(input, scanned, rtf::ReadOptions{.wideScan = wide});
                EXPECT_EQ(a.status, b.status) << input;
                EXPECT_EQ(a.offset, b.offset) << input;
                EXPECT_TRUE(scanned.events == tokens.events) << input;
            }
        }
        // Formatting is applied and reading goes on; a word that changes only the look leaves the
        // text as it was.
        if (word.kind == WordKind::Look || word.kind == WordKind::Format) {
            const std::string input = "{\\rtf1 a\\" + name + "1 b\\" + name + "0 c}";
            rtf::Result result;
            const std::string text = rtf::toPlainText(input, &result);
            EXPECT_TRUE(result.ok()) << input;
            EXPECT_EQ(result.offset, input.size()) << input;
            if (word.kind == WordKind::Look) {
                EXPECT_EQ(text, "abc\n") << input;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Row definitions: what each cell and the row carry, as told before the row's end

// A definition in short: the row's words, then per cell its boundary and what else it sets, e.g.
// "left-108 gap108 | 1000 top:s10c1 bg2 hmerge | 2000 mid".
std::string describeDefinition(const rtf::RowDefinition &row)
{
    const auto border = [](const char *side, const rtf::Border &b) {
        static const char *const styles[] = {"none", "s", "db", "th", "dot", "dash"};
        if (b.style == rtf::BorderStyle::None && b.width == 0 && b.color < 0)
            return std::string();
        return std::string(" ") + side + ":" + styles[static_cast<int>(b.style)] + (b.width ? std::to_string(b.width) : "")
               + (b.color >= 0 ? "c" + std::to_string(b.color) : "");
    };
    std::string out = "left" + std::to_string(row.leftEdge) + " gap" + std::to_string(row.gap);
    if (row.alignment == rtf::Alignment::Center)
        out += " qc";
    if (row.alignment == rtf::Alignment::Right)
        out += " qr";
    out += border("rtop", row.top) + border("rleft", row.left) + border("rbottom", row.bottom) + border("rright", row.right)
           + border("rh", row.horizontal) + border("rv", row.vertical);
    if (row.padding[1] >= 0)
        out += " padl" + std::to_string(row.padding[1]);
    if (row.height)
        out += " h" + std::to_string(row.height);
    for (const rtf::CellDefinition &cell : row.cells) {
        out += " | " + std::to_string(cell.boundary);
        out += border("top", cell.top) + border("left", cell.left) + border("bottom", cell.bottom) + border("right", cell.right);
        if (cell.background >= 0)
            out += " bg" + std::to_string(cell.background);
        if (cell.pattern >= 0)
            out += " fg" + std::to_string(cell.pattern);
        if (cell.shading)
            out += " shade" + std::to_string(cell.shading);
        if (cell.horizontal != rtf::CellMerge::None)
            out += cell.horizontal == rtf::CellMerge::First ? " hfirst" : " hmerge";
        if (cell.vertical != rtf::CellMerge::None)
            out += cell.vertical == rtf::CellMerge::First ? " vfirst" : " vmerge";
        if (cell.alignment == rtf::CellAlignment::Center)
            out += " mid";
        if (cell.alignment == rtf::CellAlignment::Bottom)
            out += " bottom";
        static const char *const PADS[] = {" padt", " padl", " padb", " padr"};
        for (int side = 0; side < 4; ++side) {
            if (cell.padding[side] >= 0)
                out += PADS[side] + std::to_string(cell.padding[side]);
        }
    }
    return out;
}

struct DefinitionCase {
    std::string name;
    std::string rtf;           // the row definition and whatever follows it, inside "{\rtf1 ...}"
    std::string definition;    // the last definition told, described
};

void PrintTo(const DefinitionCase &row, std::ostream *out)
{
    *out << row.name;
}

class Definitions : public testing::TestWithParam<DefinitionCase> {};

TEST_P(Definitions, ReachTheHandler)
{
    RecordingHandler handler;
    rtf::read("{\\rtf1" + GetParam().rtf + "}", handler);
    ASSERT_FALSE(handler.definitions.empty());
    EXPECT_EQ(describeDefinition(handler.definitions.back()), GetParam().definition);
}

const DefinitionCase DEFINITION_CASES[] = {
    {"BoundariesAndRowPlacement", "\\trowd\\trgaph108\\trleft-108\\trqc\\cellx1000\\cellx2500\\intbl a\\cell b\\cell\\row",
     "left-108 gap108 qc | 1000 | 2500"},
    {"BordersOnlyWhereWritten", "\\trowd\\clbrdrt\\brdrs\\brdrw10\\brdrcf3\\clbrdrr\\brdrdb\\cellx1000\\clbrdrb\\brdrdot\\cellx2000\\intbl\\cell\\cell\\row",
     "left0 gap0 | 1000 top:s10c3 right:db | 2000 bottom:dot"},
    {"BorderWordsAfterTheCellGoNowhere", "\\trowd\\clbrdrl\\brdrth\\cellx1000\\brdrs\\brdrw30\\cellx2000\\intbl\\cell\\cell\\row",
     "left0 gap0 | 1000 left:th | 2000"},
    {"RowBordersAndPadding", "\\trowd\\trbrdrt\\brdrs\\trbrdrh\\brdrdash\\brdrw5\\trbrdrv\\brdrnone\\trpaddl108\\cellx1000\\intbl\\cell\\row",
     "left0 gap0 rtop:s rh:dash5 padl108 | 1000"},
    {"ShadingAndMerges", "\\trowd\\clcbpat2\\clcfpat4\\clshdng2500\\clmgf\\clvmgf\\cellx1000\\clmrg\\clvertalb\\cellx2000\\clvmrg\\clvertalc\\cellx3000"
                         "\\intbl\\cell\\cell\\cell\\row",
     "left0 gap0 | 1000 bg2 fg4 shade2500 hfirst vfirst | 2000 hmerge bottom | 3000 vmerge mid"},
    {"TrowdStartsAfresh", "\\trowd\\clcbpat2\\cellx1000\\intbl a\\cell\\row\\trowd\\cellx500\\intbl b\\cell\\row", "left0 gap0 | 500"},
    {"OutOfOrderAndNegativeBoundariesAsWritten", "\\trowd\\cellx2000\\cellx1000\\cellx-500\\intbl\\cell\\cell\\cell\\row",
     "left0 gap0 | 2000 | 1000 | -500"},
    {"NestedDefinitionKeptApartFromTheOuterOne",
     "\\trowd\\cellx5000\\intbl\\itap2 x\\nestcell{\\*\\nesttableprops\\trowd\\clcbpat1\\cellx900\\nestrow}\\itap1\\cell\\row",
     "left0 gap0 | 5000"},
    // \trrh: at least when positive, exactly when negative. Word writes \clpadt for the left side
    // and \clpadl for the top.
    {"RowHeightAndCellPadding", "\\trowd\\trrh-567\\clpadl100\\clpadt200\\clpadb300\\clpadr400\\cellx1000\\trrh400\\cellx2000\\intbl\\cell\\cell\\row",
     "left0 gap0 h400 | 1000 padt100 padl200 padb300 padr400 | 2000"},
    {"BorderSpacing", "\\trowd\\clbrdrt\\brdrs\\brsp40\\cellx1000\\intbl\\cell\\row", "left0 gap0 | 1000 top:s"},
    {"CellsAreBounded", "\\trowd" + repeat("\\cellx10", 1200) + "\\intbl\\cell\\row", "left0 gap0" + repeat(" | 10", 1000)},
};
INSTANTIATE_TEST_SUITE_P(Cases, Definitions, testing::ValuesIn(DEFINITION_CASES), rowName<DefinitionCase>);

TEST(NestedDefinition, IsToldBeforeTheNestedRowEnds)
{
    RecordingHandler handler;
    rtf::read("{\\rtf1\\trowd\\cellx5000\\intbl\\itap2 x\\nestcell{\\*\\nesttableprops\\trowd\\clcbpat1\\cellx900\\nestrow}\\itap1\\cell\\row}", handler);
    ASSERT_EQ(handler.definitions.size(), 3u);   // the outer row at its start, the nested row, the outer row at its end
    EXPECT_EQ(handler.definitions[1].nesting, 2);
    EXPECT_EQ(describeDefinition(handler.definitions[1]), "left0 gap0 | 900 bg1");
}

} // namespace
