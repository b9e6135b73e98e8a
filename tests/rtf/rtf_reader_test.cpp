// Tests of the RTF reader core: the tokenizer alone, then the reader through the plain-text handler
// and through a recording handler, per feature, with the errors and the hostile inputs.
#include "recording_handler.h"
#include "rtfcodepages.h"
#include "rtfplaintext.h"
#include "rtfreader.h"
#include "rtftokenizer.h"

#include <gtest/gtest.h>

#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

namespace {

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string repeat(std::string_view piece, std::size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

std::string record(std::string_view rtfText, rtf::Result *result = nullptr)
{
    RecordingHandler handler;
    const rtf::Result outcome = rtf::read(rtfText, handler);
    if (result)
        *result = outcome;
    return handler.events;
}

template <typename Case>
std::string rowName(const testing::TestParamInfo<Case> &info)
{
    return info.param.name;
}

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

TEST_F(GuideDocument, PlainTextIsTheWordOnOneLine)
{
    rtf::Result result;
    EXPECT_EQ(rtf::toPlainText(document, &result), "descripcion\n");
    EXPECT_TRUE(result.ok());
}

// ---------------------------------------------------------------------------------------------
// Tokenizer

std::string dumpTokens(std::string_view input)
{
    rtf::Tokenizer tokenizer(input);
    std::string out;
    for (;;) {
        const rtf::Token t = tokenizer.next();
        if (t.kind == rtf::TokenKind::End)
            break;
        if (!out.empty())
            out += ' ';
        switch (t.kind) {
        case rtf::TokenKind::GroupOpen:
            out += "{";
            break;
        case rtf::TokenKind::GroupClose:
            out += "}";
            break;
        case rtf::TokenKind::ControlWord:
            out += "\\" + std::string(t.text) + (t.hasParameter ? std::to_string(t.parameter) : "") + (t.overlong ? "+" : "");
            break;
        case rtf::TokenKind::ControlSymbol:
            if (t.truncated && t.byte == 0)
                out += "\\!";
            else
                out += t.byte == '\n' ? std::string("\\<eol>") : "\\" + std::string(1, static_cast<char>(t.byte)) + (t.truncated ? "!" : "");
            break;
        case rtf::TokenKind::HexByte: {
            char hex[8];
            std::snprintf(hex, sizeof hex, "'%02x", t.byte);
            out += hex;
            break;
        }
        case rtf::TokenKind::Text:
            out += "\"" + std::string(t.text) + "\"";
            break;
        case rtf::TokenKind::End:
            break;
        }
        out += "@" + std::to_string(t.offset);
    }
    return out;
}

struct TokenCase {
    std::string name;
    std::string input;
    std::string expected;
};

void PrintTo(const TokenCase &row, std::ostream *out)
{
    *out << row.name;
}

class Tokenizer : public testing::TestWithParam<TokenCase> {};

TEST_P(Tokenizer, CutsBytesIntoTokens)
{
    EXPECT_EQ(dumpTokens(GetParam().input), GetParam().expected);
}

const TokenCase TOKEN_CASES[] = {
    {"GroupsWordsAndText", "{\\rtf1 ab}", "{@0 \\rtf1@1 \"ab\"@7 }@9"},
    {"OneSpaceIsTheDelimiter", "\\b  x", "\\b@0 \" x\"@3"},
    {"OtherDelimiterStaysText", "a\\b.c", "\"a\"@0 \\b@1 \".c\"@3"},
    {"NegativeParameter", "\\u-3913?", "\\u-3913@0 \"?\"@7"},
    {"HyphenWithoutDigitIsText", "\\li-x", "\\li@0 \"-x\"@3"},
    {"WordsAreCaseSensitiveLetters", "\\Par\\pAR", "\\Par@0 \\pAR@4"},
    {"DigitsEndTheWord", "\\fs24x", "\\fs24@0 \"x\"@5"},
    {"HexEscape", "\\'e9\\'C3x", "'e9@0 'c3@4 \"x\"@8"},
    {"HexEscapeWithoutHexDigits", "\\'zz", "\\'@0 \"zz\"@2"},
    {"HexEscapeCutShort", "\\'4", "\\'!@0 \"4\"@2"},
    {"ControlSymbols", "\\~\\-\\_\\{\\}\\\\\\*", "\\~@0 \\-@2 \\_@4 \\{@6 \\}@8 \\\\@10 \\*@12"},
    {"BackslashBeforeLineEndIsParagraph", "a\\\r\nb\\\nc", "\"a\"@0 \\<eol>@1 \"b\"@4 \\<eol>@5 \"c\"@7"},
    {"BareLineEndsAreDropped", "a\r\nb\rc\nd", "\"a\"@0 \"b\"@3 \"c\"@5 \"d\"@7"},
    {"LoneBackslashAtEnd", "a\\", "\"a\"@0 \\!@1"},
    {"OverlongWordIsFlagged", "\\" + std::string(40, 'a') + " x",
     "\\" + std::string(32, 'a') + "+@0 \"x\"@42"},
    {"HugeParameterSaturates", "\\fs99999999999 \\fs-99999999999 ", "\\fs2147483647@0 \\fs-2147483648@15"},
    {"LargestParametersExactly", "\\x2147483647\\x-2147483648", "\\x2147483647@0 \\x-2147483648@12"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Tokenizer, testing::ValuesIn(TOKEN_CASES), rowName<TokenCase>);

// A control word is read in wide steps where the input goes on for a while after it, byte by byte
// near the end: both must give the same name, hash, parameter and end.
struct WordCase {
    std::string name;
    std::string word;
};

void PrintTo(const WordCase &row, std::ostream *out)
{
    *out << row.name;
}

class TokenizerWord : public testing::TestWithParam<WordCase> {};

TEST_P(TokenizerWord, ReadsTheSameNearTheEndAndFarFromIt)
{
    const std::string &word = GetParam().word;
    const std::string far = word + ";" + std::string(40, 'x');
    rtf::Tokenizer nearEnd(word);
    rtf::Tokenizer farFromEnd(far);
    const rtf::Token a = nearEnd.next();
    const rtf::Token b = farFromEnd.next();
    ASSERT_EQ(a.kind, rtf::TokenKind::ControlWord);
    EXPECT_EQ(b.kind, a.kind);
    EXPECT_EQ(b.text, a.text);
    EXPECT_EQ(b.hash, a.hash);
    EXPECT_EQ(b.parameter, a.parameter);
    EXPECT_EQ(b.hasParameter, a.hasParameter);
    EXPECT_EQ(b.overlong, a.overlong);
    EXPECT_EQ(farFromEnd.position(), nearEnd.position());
    if (!a.overlong) {
        EXPECT_EQ(a.hash, rtf::wordHash(a.text));
    }
}

const WordCase WORD_CASES[] = {
    {"OneLetter", "\\b"},
    {"OneLetterWithSpace", "\\i "},
    {"ZeroParameter", "\\b0"},
    {"Negative", "\\u-3913"},
    {"HyphenWithoutDigit", "\\li-"},
    {"MixedCase", "\\mmathPr"},
    {"EightLetters", "\\fldinsta12"},
    {"NineLetters", "\\highlight3"},
    {"FifteenLetters", "\\abcdefghijklmno7"},
    {"SixteenLetters", "\\abcdefghijklmnop7"},
    {"SeventeenLetters", "\\abcdefghijklmnopq7"},
    {"Overlong", "\\" + std::string(40, 'q') + "5"},
    {"EightDigits", "\\fs12345678"},
    {"NineDigits", "\\fs123456789"},
    {"LeadingZeros", "\\fs00000024"},
    {"EightDigitsNegative", "\\li-87654321"},
    {"LargestValue", "\\x2147483647"},
    {"SmallestValue", "\\x-2147483648"},
    {"Saturates", "\\x99999999999999999999"},
    {"SaturatesNegative", "\\x-99999999999999999999"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TokenizerWord, testing::ValuesIn(WORD_CASES), rowName<WordCase>);

TEST(TokenizerSkip, SkipsNoMoreThanIsThere)
{
    rtf::Tokenizer tokenizer("\\bin4 ab");
    EXPECT_EQ(tokenizer.next().text, "bin");
    EXPECT_EQ(tokenizer.skip(4), 2u);
    EXPECT_EQ(tokenizer.next().kind, rtf::TokenKind::End);
}

// ---------------------------------------------------------------------------------------------
// Plain text, one table of small documents per feature

struct TextCase {
    std::string name;
    std::string rtf;
    std::string text;   // the plain text expected
};

void PrintTo(const TextCase &row, std::ostream *out)
{
    *out << row.name;
}

class PlainTextCase : public testing::TestWithParam<TextCase> {};

TEST_P(PlainTextCase, ReadsAsExpected)
{
    rtf::Result result;
    EXPECT_EQ(rtf::toPlainText(GetParam().rtf, &result), GetParam().text);
    EXPECT_TRUE(result.ok()) << rtf::describe(result);
}

const TextCase CODE_PAGE_CASES[] = {
    {"Ansi1252", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80\\'93x\\'94}", "café €“x”\n"},
    {"Cp1250", "{\\rtf1\\ansi\\ansicpg1250 \\'e8\\'9a\\'b9}", "čšą\n"},
    {"Cp1251", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", "При\n"},
    {"Cp1253", "{\\rtf1\\ansi\\ansicpg1253 \\'e1\\'e2\\'c3}", "αβΓ\n"},
    {"Cp1254", "{\\rtf1\\ansi\\ansicpg1254 \\'f0\\'fe\\'dd}", "ğşİ\n"},
    {"Cp1255", "{\\rtf1\\ansi\\ansicpg1255 \\'f9\\'e5\\'ec}", "שול\n"},
    {"Cp1256", "{\\rtf1\\ansi\\ansicpg1256 \\'c7\\'e1}", "ال\n"},
    {"Cp1257", "{\\rtf1\\ansi\\ansicpg1257 \\'e0\\'eb}", "ąė\n"},
    {"Cp1258", "{\\rtf1\\ansi\\ansicpg1258 \\'f5\\'dd}", "ơƯ\n"},
    {"Cp874", "{\\rtf1\\ansi\\ansicpg874 \\'a1\\'d2}", "กา\n"},
    {"Cp437ByPc", "{\\rtf1\\pc \\'82\\'a4}", "éñ\n"},
    {"Cp850ByPca", "{\\rtf1\\pca \\'a4\\'d0}", "ñð\n"},
    {"MacRoman", "{\\rtf1\\mac \\'8e\\'96\\'d2}", "éñ“\n"},
    {"FontCharsetBeforeAnsiCodePage",
     "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}\\f1\\'cf\\f0\\'cf}", "ПÏ\n"},
    {"FontCodePageBeatsCharset", "{\\rtf1\\ansi{\\fonttbl{\\f0\\cpg1253\\fcharset0 A;}}\\f0\\'e1}", "α\n"},
    {"DefaultFontCharsetBeforeAnyF", "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0 A;}{\\f1\\fcharset161 G;}}\\'e1}", "α\n"},
    {"PlainReturnsToDefaultFont",
     "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 A;}{\\f1\\fcharset161 G;}}\\f1\\'e1\\plain\\'e1}", "αá\n"},
    {"DefaultCharsetUsesDocumentPage", "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset1 A;}}\\f0\\'cf}", "П\n"},
    {"SymbolFont", "{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}}\\f1 a\\'b3 p}", "α≥ π\n"},
    {"SymbolFontPrivateUseCharacters", "{\\rtf1{\\fonttbl{\\f1\\fcharset2 Symbol;}}\\f1\\u-3999?\\u61623?}", "α•\n"},
    {"RawEightBitBytes", "{\\rtf1\\ansi\\ansicpg1252 caf\xe9 ni\xf1o}", "café niño\n"},
    {"RawUtf8", "{\\rtf1\\ansi\\ansicpg65001 caf\xc3\xa9 \\'e2\\'82\\'ac \xf0\x9f\x98\x80}", "café € 😀\n"},
    {"BrokenRawUtf8", "{\\rtf1\\ansi\\ansicpg65001 a\xff b\xc3 c\xe2\x82}", "a\xef\xbf\xbd b\xef\xbf\xbd c\xef\xbf\xbd\n"},
    {"DoubleBytePageIsNotGuessed", "{\\rtf1\\ansi\\ansicpg932 a\\'82\\'a0}", "a\xef\xbf\xbd\xef\xbf\xbd\n"},
};
INSTANTIATE_TEST_SUITE_P(CodePages, PlainTextCase, testing::ValuesIn(CODE_PAGE_CASES), rowName<TextCase>);

const TextCase UNICODE_CASES[] = {
    {"DefaultSkipsOneFallback", "{\\rtf1 caf\\u233?}", "café\n"},
    {"Uc0SkipsNothing", "{\\rtf1\\uc0\\u233 x}", "éx\n"},
    {"Uc1SkipsAHexEscape", "{\\rtf1\\uc1\\u233\\'e9x}", "éx\n"},
    {"Uc2SkipsTwoHexEscapes", "{\\rtf1\\uc2\\u26085\\'93\\'fax}", "日x\n"},
    {"Uc2SkipsTwoTextBytes", "{\\rtf1\\uc2\\u233 abx}", "éx\n"},
    {"NegativeValue", "{\\rtf1\\u-255?}", "！\n"},
    {"ValueAbove32767", "{\\rtf1\\u65281?}", "！\n"},
    {"SurrogatePairNegative", "{\\rtf1\\u-10179?\\u-8704?}", "😀\n"},
    {"SurrogatePairPositive", "{\\rtf1\\u55357?\\u56832?}", "😀\n"},
    {"SurrogatePairWithUc0Between", "{\\rtf1\\u55357?\\uc0\\u56832 x}", "😀x\n"},
    {"LoneHighHalf", "{\\rtf1\\u55357?x}", "\xef\xbf\xbdx\n"},
    {"LoneLowHalf", "{\\rtf1\\u56832?x}", "\xef\xbf\xbdx\n"},
    {"OutOfRange", "{\\rtf1\\u2000000?x}", "\xef\xbf\xbdx\n"},
    {"UcIsScopedToTheGroup", "{\\rtf1{\\uc2 a}\\u233 bc}", "aéc\n"},
    {"SkipNeverCrossesClosingBrace", "{\\rtf1{\\uc3\\u233 a}bc}", "ébc\n"},
    {"SkipCountsAControlWordAsOne", "{\\rtf1\\u233\\par x}", "éx\n"},
    {"SkipCountsAWholeGroupAsOne", "{\\rtf1\\u233{\\i ignored {deeper}}x}", "éx\n"},
    {"SkipCountsBinaryDataWithItsWord", "{\\rtf1\\u233\\bin3 {}}x}", "éx\n"},
};
INSTANTIATE_TEST_SUITE_P(Unicode, PlainTextCase, testing::ValuesIn(UNICODE_CASES), rowName<TextCase>);

const TextCase DESTINATION_CASES[] = {
    {"Stylesheet", "{\\rtf1 a{\\stylesheet{\\s1 Heading;}}b}", "ab\n"},
    {"Info", "{\\rtf1 a{\\info{\\title T}{\\author A}}b}", "ab\n"},
    {"Pict", "{\\rtf1 a{\\pict\\pngblip 89504e47}b}", "ab\n"},
    {"Object", "{\\rtf1 a{\\object{\\*\\objdata 01}{\\result{\\pict 00}}}b}", "ab\n"},
    {"HeaderAndFooter", "{\\rtf1 a{\\header h}{\\footer f}{\\headerl h}b}", "ab\n"},
    {"Footnote", "{\\rtf1 a{\\footnote\\pard note\\par}b}", "ab\n"},
    {"Themedata", "{\\rtf1 a{\\*\\themedata 504b}b}", "ab\n"},
    {"UnknownIgnorable", "{\\rtf1 a{\\*\\unknownthing x{y}}b}", "ab\n"},
    {"IgnorableWithoutWord", "{\\rtf1 a{\\*{x}y}b}", "ab\n"},
    {"IgnorableAfterLineEndInsideTheBrace", "{\\rtf1 a{\r\n\\*\\cs24 Teletype;}b}", "ab\n"},
    {"StarNotAfterBraceIsIgnored", "{\\rtf1 a\\*b}", "ab\n"},
    {"DestinationWordAtDocumentLevel", "{\\rtf1 \\info a}", "a\n"},
    {"BinaryDataInsideSkippedDestination", "{\\rtf1 a{\\*\\blipuid\\bin2 }}}b}", "ab\n"},
    {"BinaryDataWithBracesInPict", "{\\rtf1 a{\\pict\\bin3 {{{}b}", "ab\n"},
    {"BinaryDataInText", "{\\rtf1 a\\bin4 }}{{b}", "ab\n"},
    {"BinaryWithoutCount", "{\\rtf1 a\\bin b\\bin-3 c}", "abc\n"},
    // Skipping a group counts only its own braces: escaped ones, those in hex escapes, after
    // other words and symbols, and in \bin data do not count, nor does a word that only starts
    // with "bin".
    {"SkippedGroupWithEscapedBraces", "{\\rtf1 a{\\*\\x \\{\\}\\\\\\'7d}b}", "ab\n"},
    {"SkippedGroupWithBracesAfterWordsAndSymbols", "{\\rtf1 a{\\*\\x\\y{\\z}\\~{}\\'{}}b}", "ab\n"},
    {"SkippedGroupWithBinaryAtItsEnd", "{\\rtf1 a{\\*\\x \\bin1 }}b}", "ab\n"},
    {"SkippedGroupWithAWordStartingWithBin", "{\\rtf1 a{\\*\\x \\binary3 }b}", "ab\n"},
    {"SkippedGroupWithBinaryOfMinusCount", "{\\rtf1 a{\\pict\\bin-5 }b}", "ab\n"},
    {"FieldShowsItsResult", "{\\rtf1 see {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}} now}", "see link now\n"},
    {"FieldInstructionWithoutStar", "{\\rtf1 p.{\\field{\\fldinst PAGE}{\\fldrslt 7}}}", "p.7\n"},
    {"ListTextIsShown", "{\\rtf1{\\listtext \\'95\\tab}item}", "•\titem\n"},
    {"HiddenText", "{\\rtf1 a{\\v hidden}b\\v c\\v0 d}", "abd\n"},
    {"UnknownWordsAreIgnored", "{\\rtf1 a\\foo b\\bar12 c\\" + std::string(40, 'z') + " d}", "abcd\n"},
};
INSTANTIATE_TEST_SUITE_P(Destinations, PlainTextCase, testing::ValuesIn(DESTINATION_CASES), rowName<TextCase>);

const TextCase BREAK_CASES[] = {
    {"ParLineTabPageSect", "{\\rtf1 a\\par b\\line c\\tab d\\page e\\sect f}", "a\nb\nc\td\ne\nf\n"},
    {"Punctuation", "{\\rtf1\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet}", "—–‘’“”•\n"},
    {"ControlSymbols", "{\\rtf1 a\\~b\\-c\\_d\\\\\\{\\}}", "a\xc2\xa0" "bc‑d\\{}\n"},
    {"BackslashBeforeLineEndIsPar", "{\\rtf1 a\\\r\nb}", "a\nb\n"},
    {"BareLineEndsAreIgnored", "{\\rtf1 a\r\nb\rc\nd}", "abcd\n"},
    {"FinalParLeavesNoEmptyLine", "{\\rtf1 a\\par}", "a\n"},
    {"EmptyParagraphsStay", "{\\rtf1 a\\par\\par b\\par}", "a\n\nb\n"},
    {"TextAfterLastBraceIsAccepted", "{\\rtf1 a}\r\n\r\n", "a\n"},
    {"DelimiterIsNotAlwaysASpace", "{\\rtf1 a\\b.c}", "a.c\n"},
    {"OnlyOneSpaceIsEaten", "{\\rtf1 a\\b  c}", "a c\n"},
    {"UpperCaseIsAnotherWord", "{\\rtf1 a\\PAR b}", "ab\n"},
    {"RawControlBytesAreDropped", std::string("{\\rtf1 a\x01\x7f" "b\tc}"), "ab\tc\n"},
    {"TableAsTabsAndLines", "{\\rtf1\\trowd\\cellx100\\cellx200\\intbl a\\cell b\\cell\\row\\pard after\\par}", "a\tb\nafter\n"},
    {"TableCellWithParagraphs", "{\\rtf1\\trowd\\cellx1\\cellx2\\intbl a\\par b\\cell c\\par\\cell\\row}", "a b\tc\n"},
    {"TableEmptyCells", "{\\rtf1\\trowd\\cellx1\\cellx2\\cellx3\\intbl\\cell\\cell x\\cell\\row}", "\t\tx\n"},
    {"TableTwoRows", "{\\rtf1\\trowd\\cellx1\\intbl a\\cell\\row\\trowd\\cellx1\\intbl b\\cell\\row}", "a\nb\n"},
    {"TableRowWithoutRowMark", "{\\rtf1\\trowd\\cellx1\\intbl a\\cell\\pard b\\par}", "a\nb\n"},
    {"NestedTableIsFlattened", "{\\rtf1\\trowd\\cellx1\\intbl\\itap2 x\\nestcell y\\nestcell{\\nestrow}a\\cell\\row}", "x\ty\t\na\n"},
};
INSTANTIATE_TEST_SUITE_P(Breaks, PlainTextCase, testing::ValuesIn(BREAK_CASES), rowName<TextCase>);

// ---------------------------------------------------------------------------------------------
// Formatting: the character properties of each run and the paragraph properties of each end

struct EventCase {
    std::string name;
    std::string rtf;
    std::string events;
};

void PrintTo(const EventCase &row, std::ostream *out)
{
    *out << row.name;
}

class Formatting : public testing::TestWithParam<EventCase> {};

TEST_P(Formatting, ReportsTheProperties)
{
    EXPECT_EQ(record(GetParam().rtf), GetParam().events);
}

const EventCase FORMATTING_CASES[] = {
    {"BoldPushedAndPoppedWithGroups", "{\\rtf1 a{\\b b{\\i c}d}e}", "[]a[b]b[b i]c[b]d[]e|E"},
    {"ZeroParameterTurnsOff", "{\\rtf1\\b a\\b0 b\\i1 c\\i0 d}", "[b]a[]b[i]c[]d|E"},
    {"DelimiterKeepsFollowingText", "{\\rtf1 a\\b.c}", "[]a[b].c|E"},
    {"UnderlineAndUlnone", "{\\rtf1\\ul a\\ulnone b\\uldb c\\ul0 d}", "[ul]a[]b[ul]c[]d|E"},
    {"Strike", "{\\rtf1\\strike a\\strike0 b}", "[strike]a[]b|E"},
    {"SuperSubNoSuperSub", "{\\rtf1\\super a\\sub b\\nosupersub c{\\super d}e}", "[super]a[sub]b[]c[super]d[]e|E"},
    {"FontAndSize", "{\\rtf1\\f1\\fs17 a{\\f2\\fs40 b}c\\fs d}", "[f1 fs17]a[f2 fs40]b[f1 fs17]c[f1]d|E"},
    {"DefaultFontApplies", "{\\rtf1\\deff3 a}", "[f3]a|E"},
    {"ColoursAndHighlight", "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1\\cb1 a\\cf0\\highlight0 b\\highlight1 c}",
     "[cf1 cb1]a[cf0]b[cf0 cb1]c|E"},
    {"PlainResetsCharacterProperties", "{\\rtf1\\b\\i\\ul\\strike\\f1\\fs30\\cf2\\super a\\plain b}",
     "[b i ul strike f1 fs30 cf2 super]a[]b|E"},
    {"PlainKeepsParagraphProperties", "{\\rtf1\\qc\\b a\\plain b\\par}", "[b]a[]b|P(qc)|E"},
    {"SoftHyphenIsReported", "{\\rtf1 a\\-b}", "[]a\xc2\xad" "b|E"},
    {"Alignments", "{\\rtf1\\qc a\\par\\qr b\\par\\qj c\\par\\ql d\\par}",
     "[]a|P(qc)[]b|P(qr)[]c|P(qj)[]d|P|E"},
    {"IndentsAndSpacing", "{\\rtf1\\li720\\ri360\\fi-180\\sb120\\sa240 a\\par}",
     "[]a|P(li720 ri360 fi-180 sb120 sa240)|E"},
    {"PardResetsParagraphProperties", "{\\rtf1\\qc\\li720 a\\par\\pard b\\par}", "[]a|P(qc li720)[]b|P|E"},
    {"ParagraphPropertiesPoppedWithGroup", "{\\rtf1{\\qc a\\par}b\\par}", "[]a|P(qc)[]b|P|E"},
    {"LineBreakInsideParagraph", "{\\rtf1 a\\line b\\par}", "[]a|L[]b|P|E"},
    {"TableRowsAndCells", "{\\rtf1\\trowd\\cellx100\\cellx200\\intbl a\\cell b\\cell\\row}",
     "|R2:[]a|C[]b|C|/R|E"},
    {"TableCellOutsideIntblGroup", "{\\rtf1\\trowd\\cellx1{\\intbl a\\par}\\cell\\row}", "|R1:[]a|P(intbl)|C|/R|E"},
};
INSTANTIATE_TEST_SUITE_P(Cases, Formatting, testing::ValuesIn(FORMATTING_CASES), rowName<EventCase>);

// ---------------------------------------------------------------------------------------------
// Errors: a value with the offset, and what came before is still delivered

struct ErrorCase {
    std::string name;
    std::string rtf;
    rtf::Status status;
    std::size_t offset;
    std::string text;   // the plain text delivered anyway
};

void PrintTo(const ErrorCase &row, std::ostream *out)
{
    *out << row.name;
}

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

const ErrorCase ERROR_CASES[] = {
    {"EmptyInput", "", rtf::Status::NotRtf, 0, ""},
    {"PlainTextFile", "hola\n", rtf::Status::NotRtf, 0, ""},
    {"LeadingBlank", " {\\rtf1 a}", rtf::Status::NotRtf, 0, ""},
    {"OtherFirstWord", "{\\rtfx a}", rtf::Status::NotRtf, 0, ""},
    {"MissingClosingBrace", "{\\rtf1 abc", rtf::Status::Truncated, 10, "abc\n"},
    {"MissingNestedBraces", "{\\rtf1 a{\\b b{\\i c", rtf::Status::Truncated, 18, "abc\n"},
    {"ExtraClosingBrace", "{\\rtf1 a\\par}}", rtf::Status::Unbalanced, 13, "a\n"},
    {"CutAfterBackslash", "{\\rtf1 a\\", rtf::Status::Truncated, 8, "a\n"},
    {"CutInHexEscape", "{\\rtf1 a\\'4", rtf::Status::Truncated, 8, "a\n"},
    {"BinaryDataCut", "{\\rtf1 a\\bin100 xyz", rtf::Status::Truncated, 19, "a\n"},
    {"CutInSkippedDestination", "{\\rtf1 a{\\*\\x {y}", rtf::Status::Truncated, 17, "a\n"},
    {"CutInUnicodeFallbackGroup", "{\\rtf1 a\\u233{x", rtf::Status::Truncated, 15, "aé\n"},
};
INSTANTIATE_TEST_SUITE_P(Cases, Errors, testing::ValuesIn(ERROR_CASES), rowName<ErrorCase>);

TEST(ErrorsDepth, NestingBeyondTheBoundIsRefusedAtItsBrace)
{
    const std::string input = "{\\rtf1 a" + repeat("{", rtf::MAX_GROUP_DEPTH + 10);
    rtf::Result result;
    EXPECT_EQ(rtf::toPlainText(input, &result), "a\n");
    EXPECT_EQ(result.status, rtf::Status::TooDeep);
    EXPECT_EQ(result.offset, 8 + rtf::MAX_GROUP_DEPTH - 1);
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
    {"MillionClosingBraces", [] { return "{\\rtf1 a}" + repeat("}", MEGA); }, rtf::Status::Unbalanced},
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
     rtf::Status::Unbalanced},
};
INSTANTIATE_TEST_SUITE_P(Cases, Hostile, testing::ValuesIn(HOSTILE_CASES), rowName<HostileCase>);

// ---------------------------------------------------------------------------------------------
// The text scan reports exactly what the token-by-token path reports

// The guide's document and the documents of every case table above.
std::vector<std::string> everyCaseDocument()
{
    std::vector<std::string> inputs = {readFile(RTF_GUIDE_DOCUMENT)};
    const auto add = [&inputs](const auto &table) {
        for (const auto &row : table)
            inputs.push_back(row.rtf);
    };
    add(CODE_PAGE_CASES);
    add(UNICODE_CASES);
    add(DESTINATION_CASES);
    add(BREAK_CASES);
    add(FORMATTING_CASES);
    add(ERROR_CASES);
    return inputs;
}

TEST(TextScan, AgreesWithTheTokenPathOnEveryCase)
{
    std::vector<std::string> inputs = everyCaseDocument();
    // Runs longer than the reader's buffer, and fallbacks of every kind after \u.
    inputs.push_back("{\\rtf1 " + repeat("caf\\'e9 \\u233?x ", 40000) + "}");
    // Words and \u read in wide steps only where sixteen bytes follow: the same again with line ends
    // after the document, which change nothing else.
    const std::size_t count = inputs.size();
    for (std::size_t i = 0; i < count; ++i) {
        inputs.push_back(inputs[i] + repeat("\r\n", 12));
        RecordingHandler plain;
        RecordingHandler padded;
        if (rtf::read(inputs[i], plain).ok()) {
            EXPECT_TRUE(rtf::read(inputs.back(), padded).ok()) << inputs[i].substr(0, 200);
            EXPECT_TRUE(plain.events == padded.events) << inputs[i].substr(0, 200);
        }
    }
    inputs.push_back("{\\rtf1\\uc1 \\u233\\'e9\\u233 a\\u233{x}\\u233\\b\\u233\r\nz\\uc2\\u233\\'e9\\'e9\\u99999999999 }");
    // Question marks as fallbacks, in every spelling, with room after them and at the very end.
    inputs.push_back("{\\rtf1 " + repeat("\\u1074\\'3f\\u1077\\'3F\\u-3913\\'3fa\\u233?\\uc2\\u1074\\'3f\\'3fb\\uc0\\u1074\\'3f\\uc1 ", 20)
                     + "\\u1074\\'3f}");

    for (const std::string &input : inputs) {
        RecordingHandler scanned;
        RecordingHandler tokens;
        const rtf::Result a = rtf::read(input, scanned);
        const rtf::Result b = rtf::read(input, tokens, rtf::ReadOptions{.textScan = false});
        const auto differ = std::mismatch(scanned.events.begin(), scanned.events.end(), tokens.events.begin(), tokens.events.end());
        EXPECT_TRUE(scanned.events == tokens.events)
            << "from event byte " << (differ.first - scanned.events.begin()) << ": "
            << std::string(differ.first, scanned.events.end()).substr(0, 80) << " / "
            << std::string(differ.second, tokens.events.end()).substr(0, 80) << "\nin " << input.substr(0, 200);
        EXPECT_EQ(a.status, b.status) << input.substr(0, 200);
        EXPECT_EQ(a.offset, b.offset) << input.substr(0, 200);
    }
}

// ---------------------------------------------------------------------------------------------
// A long document read in parts by several threads gives the events of one reading

// What a reading reports, with the pieces of one run of text joined.
struct Reading {
    std::string events;
    std::vector<std::string> fonts;
    std::size_t colors = 0;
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
    return reading;
}

// Every way of cutting a document into parts that the checks below try: threads, and the shortest
// part, from a few bytes (many parts, each begun from a guess) to a sizeable stretch.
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
            const rtf::ReadOptions options{.threads = threads, .minPartSize = partSize};
            const Reading parts = readWith(input, options);
            EXPECT_EQ(parts.events, whole.events);
            EXPECT_EQ(parts.fonts, whole.fonts);
            EXPECT_EQ(parts.colors, whole.colors);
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
    {"TableRowsOverManyParts",
     [] { return PARTS_HEADER + "\\trowd\\cellx1000\\cellx2000 " + repeat("\\intbl uno\\cell {\\b dos}\\par tres\\cell\\row ", 1500) + "\\pard fin}"; }},
    {"BinaryDataFullOfBraces",
     [] { return PARTS_HEADER + repeat("texto{\\*\\pict\\bin8 }}}}{{{{}\\bin4 {{\\\\ mas ", 1500) + "}"; }},
    {"DeeplyNestedGroups", [] { return PARTS_HEADER + repeat(repeat("{\\i ", 40) + "hondo" + repeat("}", 40) + " ", 300) + "}"; }},
    {"RawUtf8", [] { return std::string("{\\rtf1\\ansi\\ansicpg65001 ") + repeat("a\xC3\xB1o \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 ", 3000) + "}"; }},
    {"SymbolFontAtTheTop", [] { return PARTS_HEADER + repeat("\\f2 abg\\'b7\\f0 abg ", 3000) + "}"; }},
    // Set once, far from most parts: guesses made from the head's state are wrong after it.
    {"BoldFromTheMiddleOn", [] { return PARTS_HEADER + repeat("normal\\par ", 4000) + "\\b " + repeat("negrita\\par ", 4000) + "}"; }},
    {"SkipCountFromTheMiddleOn",
     [] { return PARTS_HEADER + repeat("\\u233?a ", 3000) + "\\uc0 " + repeat("\\u233?b ", 3000) + "}"; }},
    {"CyrillicFontFromTheMiddleOn", [] { return PARTS_HEADER + repeat("\\'e0\\'e9 ", 4000) + "\\f1 " + repeat("\\'e0\\'e9 ", 4000) + "}"; }},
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
#endif

// ---------------------------------------------------------------------------------------------
// Code pages

TEST(CodePages, EveryNamedPageDecodesItsUpperHalf)
{
    for (int page : {437, 850, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 10000})
        EXPECT_NE(rtf::codePageUpperHalf(page), nullptr) << page;
    EXPECT_EQ(rtf::codePageUpperHalf(932), nullptr);
    EXPECT_EQ(rtf::decodeByte(932, 0x82), 0xFFFDu);
    EXPECT_EQ(rtf::decodeByte(1252, 0x81), 0xFFFDu) << "an undefined byte is not invented";
}

TEST(CodePages, UtfTablesHoldEachByteEncoded)
{
    for (int page : {437, 850, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 10000}) {
        const std::uint32_t *table = rtf::codePageUtf8(page);
        ASSERT_NE(table, nullptr) << page;
        for (int b = 0; b < 256; ++b) {
            const char32_t cp = rtf::decodeByte(page, static_cast<unsigned char>(b));
            std::string expected;
            if (!((cp < 0x20 && cp != '\t') || cp == 0x7F)) {
                if (cp < 0x80) {
                    expected += static_cast<char>(cp);
                } else if (cp < 0x800) {
                    expected += static_cast<char>(0xC0 | (cp >> 6));
                    expected += static_cast<char>(0x80 | (cp & 0x3F));
                } else {
                    expected += static_cast<char>(0xE0 | (cp >> 12));
                    expected += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                    expected += static_cast<char>(0x80 | (cp & 0x3F));
                }
            }
            std::string got;
            for (std::uint32_t i = 0; i < table[b] >> 24; ++i)
                got += static_cast<char>((table[b] >> (8 * i)) & 0xFF);
            EXPECT_EQ(got, expected) << "page " << page << " byte " << b;
        }
    }
    EXPECT_EQ(rtf::codePageUtf8(932), nullptr);
}

TEST(CodePages, CharsetsMapToTheirPages)
{
    EXPECT_EQ(rtf::codePageForCharset(0), 1252);
    EXPECT_EQ(rtf::codePageForCharset(1), 0);
    EXPECT_EQ(rtf::codePageForCharset(2), rtf::CODE_PAGE_SYMBOL);
    EXPECT_EQ(rtf::codePageForCharset(77), 10000);
    EXPECT_EQ(rtf::codePageForCharset(204), 1251);
    EXPECT_EQ(rtf::codePageForCharset(238), 1250);
    EXPECT_EQ(rtf::codePageForCharset(222), 874);
    EXPECT_EQ(rtf::codePageForCharset(255), 850);
    EXPECT_EQ(rtf::codePageForCharset(999), 0);
}

} // namespace
