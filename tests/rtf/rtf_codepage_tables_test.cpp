// Tests of the reader's character tables: the double-byte code pages checked cell by cell against the
// C library's own converters, named cases that show Windows' forms of those pages and how the reader
// meets stray lead bytes, and the symbol fonts' bullets in both the forms documents write them.
#include "bytes.h"
#include "codepages.h"
#include "dbcs.h"
#include "rtfplaintext.h"
#include "symbolfonts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <string>
#include <vector>

#if __has_include(<iconv.h>)
#include <iconv.h>
#define HAVE_ICONV 1
#endif

namespace {

// ---------------------------------------------------------------- double-byte pages against iconv

struct OraclePage {
    // GoogleTest builds the test's name from this, so it may hold only letters, digits and
    // underscores and must be unique among the rows.
    const char *name;
    int codePage;
    const char *iconvName;
};

// Each page is a test of its own, so a failure in one leaves the others running and names its
// page.
class DoubleByteOracle : public testing::TestWithParam<OraclePage> {
};

#ifdef HAVE_ICONV
// The one character iconv makes of `bytes`, or U+FFFD when it refuses them, leaves some unread or makes
// more than one character. glibc passes a stray byte of 950 through as a C1 control, which stands for
// no character in a document, so that counts as undefined too.
char32_t iconvDecode(iconv_t converter, const std::string &bytes)
{
    // A call without buffers puts the converter back in its initial state. One converter serves
    // the whole page, so nothing left from a refused or half-read sequence may reach the next one.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // iconv takes a pointer to non-const characters and moves it along, so it works on a copy.
    std::string input = bytes;
    // There is room for four characters, so a result of two still fits and is recognised below by
    // its length.
    char32_t output[4] = {};
    char *in = input.data();
    std::size_t inLeft = input.size();
    char *out = reinterpret_cast<char *>(output);
    std::size_t outLeft = sizeof output;
    // An error return covers both an invalid sequence and one that stops after a lead byte. The
    // second test catches input that was not read to its end.
    if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
        return 0xFFFD;
    // The difference is the number of bytes written. One character in UTF-32 is exactly 4; 0 means
    // nothing came out and 8 means two characters did.
    if (sizeof output - outLeft != sizeof(char32_t))
        return 0xFFFD;
    return output[0] >= 0x80 && output[0] < 0xA0 ? 0xFFFD : output[0];
}
#endif

// Used in failure messages only: the bytes 0x81 0x40 become "8140". Reading each as unsigned char
// keeps b >> 4 between 0 and 15, where a negative char would index outside DIGITS.
std::string hexBytes(const std::string &bytes)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char b : bytes)
        text += std::string{DIGITS[b >> 4], DIGITS[b & 15]};
    return text;
}

// Compares the reader's tables with iconv in two passes, first the bytes that stand alone, then
// 128 leads by 192 trails, which is 24576 pairs. Both sides say U+FFFD for undefined input, so
// holes in a page are compared as strictly as its characters.
TEST_P(DoubleByteOracle, EveryByteAndPairDecodesAsTheCLibraryDoes)
{
#ifndef HAVE_ICONV
    GTEST_SKIP() << "no iconv on this system";
#else
    const OraclePage &page = GetParam();
    // Naming the byte order keeps iconv from writing a byte order mark first, which iconvDecode
    // would count as a second character.
    iconv_t converter = iconv_open("UTF-32LE", page.iconvName);
    // iconv_open reports a page it does not know as -1. The test has to stop here, because the
    // converter is used for every check below.
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1)) << page.iconvName;
    int mismatches = 0;
    const auto check = [&](const std::string &bytes, char32_t ours) {
        const char32_t expected = iconvDecode(converter, bytes);
        // The count goes up only when the two differ, since && stops at the first false operand.
        // The first ten differences are printed in full; later ones are only counted, so a shifted
        // table does not flood the log.
        if (ours != expected && ++mismatches <= 10)
            ADD_FAILURE() << page.name << " bytes " << hexBytes(bytes) << ": got U+" << std::hex
                          << static_cast<std::uint32_t>(ours) << ", iconv gives U+" << static_cast<std::uint32_t>(expected);
    };
    // The counter is wider than a byte: an unsigned char would wrap from 0xFF to 0 and never reach
    // 0x100.
    for (unsigned b = 0; b < 0x100; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        // A lead byte is no character by itself and is left to the pair loop.
        if (!rtf::isLeadByte(page.codePage, byte) && b != 0)
            check(std::string(1, static_cast<char>(byte)), rtf::decodeSingleByte(page.codePage, byte));
    }
    // The range is wider than the lead bytes of the pages on purpose: 0x80 and 0xFF, for instance,
    // are no leads in 936 and 950 respectively, and reach the else branch below.
    for (unsigned lead = 0x80; lead < 0x100; ++lead) {
        for (unsigned trail = 0x40; trail < 0x100; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            const char32_t ours = rtf::decodeDoubleByte(page.codePage, static_cast<unsigned char>(lead),
                                                        static_cast<unsigned char>(trail));
            // Without a lead byte there is no pair to compare. In 932, 0xB1 0x40 is a half-width
            // katakana followed by @, so decodeDoubleByte must refuse the two as a unit.
            if (rtf::isLeadByte(page.codePage, static_cast<unsigned char>(lead)))
                check(pair, ours);
            else
                EXPECT_EQ(ours, U'\uFFFD') << page.name << " pair without a lead byte " << hexBytes(pair);
        }
    }
    // The checks above record failures without leaving the function, so the converter is closed
    // even when cells differ.
    iconv_close(converter);
    // Gives the full number of differences, including those past the tenth that were not printed.
    EXPECT_EQ(mismatches, 0) << page.name;
#endif
}

// The number in each row goes to the reader and the CP name to iconv; both must mean the same
// page, or nearly every pair would differ.
INSTANTIATE_TEST_SUITE_P(Pages, DoubleByteOracle,
                         testing::Values(OraclePage{"Japanese932", 932, "CP932"},
                                         OraclePage{"SimplifiedChinese936", 936, "CP936"},
                                         OraclePage{"Korean949", 949, "CP949"},
                                         OraclePage{"TraditionalChinese950", 950, "CP950"}),
                         [](const testing::TestParamInfo<OraclePage> &info) { return info.param.name; });

// ---------------------------------------------------------------- bytes one at a time

struct ByteCase {
    const char *name;
    int codePage;
    // Built from a plain literal, which ends at its first zero byte, so a row cannot contain 0x00.
    std::string bytes;
    // Whole code points rather than UTF-8, so that one replacement character and two are easy to
    // tell apart in a row.
    std::u32string expected;
};

class DoubleByteDecoding : public testing::TestWithParam<ByteCase> {
};

// The bytes as \'hh escapes in a document of the code page: the reader pairs them as it meets them.
TEST_P(DoubleByteDecoding, ReaderGivesTheCharacters)
{
    const ByteCase &c = GetParam();
    // \ansicpg selects the page for the document's bytes. The space ends the control word and is
    // not part of the text.
    std::string document = "{\\rtf1\\ansi\\ansicpg" + std::to_string(c.codePage) + " ";
    for (const char byte : c.bytes) {
        static constexpr char DIGITS[] = "0123456789abcdef";
        // char may be signed; without the cast 0x82 could be negative and b >> 4 would not be a
        // valid index.
        const auto b = static_cast<unsigned char>(byte);
        // Every byte is escaped, ASCII too: "a" is written \'61. A trail such as 0x41 therefore
        // also reaches the reader as an escape, not as a plain letter.
        document += {'\\', '\'', DIGITS[b >> 4], DIGITS[b & 15]};
    }
    document += "}";
    std::string expected;
    for (const char32_t cp : c.expected)
        rtf::appendUtf8(expected, cp);
    // The reader ends the text with a newline although the document has no \par, so one is added
    // to what is expected.
    EXPECT_EQ(rtf::toPlainText(document), expected + "\n") << document;
}

// The last rows fix what happens to broken pairs. 0x85 0x80 is one U+FFFD for both bytes, but 0x82
// 0x41 is U+FFFD followed by A, so a stray lead does not swallow an ASCII letter. A carriage
// return after a lead adds nothing of its own. In AsciiAroundPairs the literal is split before "b"
// because b is a hex digit and would otherwise be read as part of \xA0.
const ByteCase BYTE_CASES[] = {
    {"KanaFrom932", 932, "\x82\xA0", U"\u3042"},
    {"KanjiFrom932", 932, "\x93\xFA\x96\x7B", U"\u65E5\u672C"},
    {"HalfWidthKatakanaStandAlone932", 932, "\xB1\xDF", U"\uFF71\uFF9F"},
    {"WaveDashIsWindowsFullWidthTilde932", 932, "\x81\x60", U"\uFF5E"},
    {"BackslashStaysBackslash932", 932, "\x5C", U"\\"},
    {"NecCircledDigit932", 932, "\x87\x40", U"\u2460"},
    {"UserDefinedIsPrivateUse932", 932, "\xF0\x40", U"\uE000"},
    {"HanziFrom936", 936, "\xD6\xD0\xCE\xC4", U"\u4E2D\u6587"},
    {"EuroSingleByte936", 936, "\x80", U"\u20AC"},
    {"GbkExtension936", 936, "\x81\x40", U"\u4E02"},
    {"HangulSyllable949", 949, "\xB0\xA1", U"\uAC00"},
    {"UnifiedHangulExtension949", 949, "\x81\x41", U"\uAC02"},
    {"Euro949", 949, "\xA2\xE6", U"\u20AC"},
    {"HanziFrom950", 950, "\xA4\xA4\xA4\xE5", U"\u4E2D\u6587"},
    {"Euro950", 950, "\xA3\xE1", U"\u20AC"},
    {"HyphenationPointIsWindowsForm950", 950, "\xA1\x45", U"\u2027"},
    {"UserDefinedIsPrivateUse950", 950, "\xC6\xA1", U"\uF6B1"},
    {"AsciiAroundPairs", 932, "a\x82\xA0" "b", U"a\u3042b"},
    {"UndefinedPairIsOneReplacement", 932, "\x85\x80", U"\uFFFD"},
    {"UndefinedPairKeepsItsAsciiTrail", 932, "\x82\x41", U"\uFFFDA"},
    {"LeadBeforeAControlByte", 949, "\xB0\x0D", U"\uFFFD"},
    {"LoneLeadAtTheEnd", 936, "\xD6", U"\uFFFD"},
    {"StrayByteOf932", 932, "\xA0\xFD", U"\uFFFD\uFFFD"},
    {"SingleBytePage", 1252, "\x80\xE9", U"\u20AC\u00E9"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DoubleByteDecoding, testing::ValuesIn(BYTE_CASES),
                         [](const testing::TestParamInfo<ByteCase> &info) { return info.param.name; });

// Checks the edges of the lead ranges, where an error of one would either swallow the following
// byte or break a pair in two.
TEST(DoubleByteCodePages, LeadBytesFollowWindowsRanges)
{
    EXPECT_TRUE(rtf::isLeadByte(932, 0x81));
    EXPECT_TRUE(rtf::isLeadByte(932, 0x85)); // a lead whose pairs are all undefined
    // 0xA1 to 0xDF are the half-width katakana of 932, single bytes lying between its two ranges
    // of leads.
    EXPECT_FALSE(rtf::isLeadByte(932, 0xA1));
    EXPECT_FALSE(rtf::isLeadByte(932, 0xDF));
    EXPECT_TRUE(rtf::isLeadByte(932, 0xFC));
    EXPECT_FALSE(rtf::isLeadByte(932, 0xFD));
    // In 936 this byte is the euro sign by itself, as the row EuroSingleByte936 shows.
    EXPECT_FALSE(rtf::isLeadByte(936, 0x80));
    EXPECT_TRUE(rtf::isLeadByte(950, 0xFE));
    EXPECT_FALSE(rtf::isLeadByte(950, 0xFF));
    EXPECT_FALSE(rtf::isLeadByte(1252, 0x81));
    EXPECT_FALSE(rtf::isDoubleByteCodePage(1252));
    // The same two bytes are U+3042 in 932; in a single-byte page they must not be joined.
    EXPECT_EQ(rtf::decodeDoubleByte(1252, 0x82, 0xA0), U'\uFFFD');
}

TEST(DoubleByteCodePages, EastAsianCharsetsNameThem)
{
    // Only the first element spells out std::pair: the list's type is deduced from it, and the
    // bare braces after it convert to that type.
    for (const auto &[charset, codePage] : {std::pair{128, 932}, {134, 936}, {129, 949}, {136, 950}}) {
        EXPECT_EQ(rtf::codePageForCharset(charset), codePage) << charset;
        EXPECT_TRUE(rtf::isDoubleByteCodePage(codePage)) << codePage;
    }
}

// ---------------------------------------------------------------- symbol fonts

struct SymbolCase {
    const char *name;
    rtf::SymbolFont font;
    unsigned char byte;
    char32_t expected;
};

class SymbolFontBytes : public testing::TestWithParam<SymbolCase> {
};

// Takes each byte in both forms, so a row that passes proves that the two share one mapping.
TEST_P(SymbolFontBytes, ByteAndPrivateUseFormDrawTheSameCharacter)
{
    const SymbolCase &c = GetParam();
    EXPECT_EQ(rtf::symbolFontToUnicode(c.font, c.byte), c.expected);
    // Adding 0xF000 gives the private-use form: 0xB7 becomes 0xF0B7.
    EXPECT_EQ(rtf::symbolFontToUnicode(c.font, 0xF000 + c.byte), c.expected);
}

using rtf::SymbolFont;
// Several rows use one byte in two fonts to show that the tables are kept apart: 0xA7 is a club in
// Symbol and a small square in Wingdings, and 0x75 is a diamond in Wingdings and a triangle in
// Wingdings 3. A picture without a Unicode character gives U+FFFD.
const SymbolCase SYMBOL_CASES[] = {
    {"SymbolBullet", SymbolFont::Symbol, 0xB7, U'\u2022'},
    {"SymbolClubStaysSymbols", SymbolFont::Symbol, 0xA7, U'\u2663'},
    {"WingdingsSmallSquareIsNoClub", SymbolFont::Wingdings, 0xA7, U'\u25AA'},
    {"WingdingsRoundBullet", SymbolFont::Wingdings, 0x6C, U'\u25CF'},
    {"WingdingsSquare", SymbolFont::Wingdings, 0x6E, U'\u25A0'},
    {"WingdingsShadowedSquare", SymbolFont::Wingdings, 0x71, U'\u2751'},
    {"WingdingsDiamond", SymbolFont::Wingdings, 0x75, U'\u25C6'},
    {"WingdingsFourDiamonds", SymbolFont::Wingdings, 0x76, U'\u2756'},
    {"WingdingsBullet", SymbolFont::Wingdings, 0x9F, U'\u2022'},
    {"WingdingsArrowhead", SymbolFont::Wingdings, 0xD8, U'\u27A2'},
    {"WingdingsCheckMark", SymbolFont::Wingdings, 0xFC, U'\u2713'},
    {"WingdingsBallotX", SymbolFont::Wingdings, 0xFB, U'\U0001F5F6'},
    {"WingdingsSmileyIsNoTheta", SymbolFont::Wingdings, 0x4A, U'\u263A'},
    {"WingdingsRightArrow", SymbolFont::Wingdings, 0xE8, U'\U0001F87A'},
    {"WingdingsWhiteRightArrow", SymbolFont::Wingdings, 0xF0, U'\u21E8'},
    {"WingdingsCircledDigit", SymbolFont::Wingdings, 0x81, U'\u2780'},
    {"WingdingsLogoHasNoCharacter", SymbolFont::Wingdings, 0xFF, U'\uFFFD'},
    {"Wingdings2CheckMark", SymbolFont::Wingdings2, 0x50, U'\u2713'},
    {"Wingdings2BoxWithCheck", SymbolFont::Wingdings2, 0x52, U'\u2611'},
    {"Wingdings2BoxWithX", SymbolFont::Wingdings2, 0x54, U'\u2612'},
    {"Wingdings2RoundBullet", SymbolFont::Wingdings2, 0x98, U'\u25CF'},
    {"Wingdings3LeftArrow", SymbolFont::Wingdings3, 0x21, U'\u2B60'},
    {"Wingdings3RightTriangle", SymbolFont::Wingdings3, 0x75, U'\u25B6'},
    {"WebdingsPlay", SymbolFont::Webdings, 0x34, U'\u23F5'},
    {"WebdingsCheckMark", SymbolFont::Webdings, 0x61, U'\u2714'},
    {"SpaceInEveryFont", SymbolFont::Webdings, 0x20, U' '},
};

INSTANTIATE_TEST_SUITE_P(Bullets, SymbolFontBytes, testing::ValuesIn(SYMBOL_CASES),
                         [](const testing::TestParamInfo<SymbolCase> &info) { return info.param.name; });

struct CodeCase {
    const char *name;
    rtf::SymbolFont font;
    // A full code point, because these rows go beyond a byte, such as 0xE00C.
    char32_t code;
    char32_t expected;
};

class SymbolFontCodes : public testing::TestWithParam<CodeCase> {
};

// Tries each code just as it stands; unlike the byte cases, no second form is derived from it.
TEST_P(SymbolFontCodes, CodeMapsToUnicode)
{
    const CodeCase &c = GetParam();
    EXPECT_EQ(rtf::symbolFontToUnicode(c.font, c.code), c.expected);
}

// Shows which codes are left alone. OpenSymbol maps its private-use codes, with U+FFFD for one it
// does not know, but keeps 0xB7 as a middle dot where Symbol would draw a bullet. Tabs and
// ordinary Unicode codes pass through a symbol font unchanged, and with SymbolFont::None even
// 0xF0B7 stays what it was.
const CodeCase CODE_CASES[] = {
    {"OpenSymbolDiamondBullet", SymbolFont::OpenSymbol, 0xE00C, U'\u2666'},
    {"OpenSymbolRoundBullet", SymbolFont::OpenSymbol, 0xE008, U'\u25CF'},
    {"OpenSymbolSquareBullet", SymbolFont::OpenSymbol, 0xE00A, U'\u25A0'},
    {"OpenSymbolSmallBullet", SymbolFont::OpenSymbol, 0xE01E, U'\u2022'},
    {"OpenSymbolArrowhead", SymbolFont::OpenSymbol, 0xE25F, U'\u27A2'},
    {"OpenSymbolCheckMark", SymbolFont::OpenSymbol, 0xE209, U'\u2713'},
    {"OpenSymbolUnknownPicture", SymbolFont::OpenSymbol, 0xE011, U'\uFFFD'},
    {"OpenSymbolStandardCodeStays", SymbolFont::OpenSymbol, 0x2022, U'\u2022'},
    {"OpenSymbolLatinByteStays", SymbolFont::OpenSymbol, 0xB7, U'\u00B7'},
    {"WingdingsUnicodeCodeStays", SymbolFont::Wingdings, 0x2022, U'\u2022'},
    {"SymbolTabStays", SymbolFont::Symbol, U'\t', U'\t'},
    {"OrdinaryFontKeepsPrivateUse", SymbolFont::None, 0xF0B7, 0xF0B7},
};

INSTANTIATE_TEST_SUITE_P(Codes, SymbolFontCodes, testing::ValuesIn(CODE_CASES),
                         [](const testing::TestParamInfo<CodeCase> &info) { return info.param.name; });

struct NameCase {
    const char *name;
    const char *fontName;
    rtf::SymbolFont expected;
};

class SymbolFontNames : public testing::TestWithParam<NameCase> {
};

TEST_P(SymbolFontNames, NameSelectsTheFont)
{
    EXPECT_EQ(rtf::symbolFontForName(GetParam().fontName), GetParam().expected);
}

// Case and surrounding spaces do not matter, but the rest of the name must match as a whole:
// "Symbol Neu" and "Wingdings 4" select no symbol font. An empty name gives None too.
const NameCase NAME_CASES[] = {
    {"Symbol", "Symbol", SymbolFont::Symbol},
    {"UpperCase", "WINGDINGS", SymbolFont::Wingdings},
    {"LowerCaseWithNumber", "wingdings 2", SymbolFont::Wingdings2},
    {"SurroundingSpaces", " Wingdings 3 ", SymbolFont::Wingdings3},
    {"Webdings", "WebDings", SymbolFont::Webdings},
    {"OpenSymbol", "OpenSymbol", SymbolFont::OpenSymbol},
    {"FormerOpenSymbolName", "StarSymbol", SymbolFont::OpenSymbol},
    {"OrdinaryFont", "Times New Roman", SymbolFont::None},
    {"NoSuchWingdings", "Wingdings 4", SymbolFont::None},
    {"NameThatOnlyStartsAlike", "Symbol Neu", SymbolFont::None},
    {"Empty", "", SymbolFont::None},
};

INSTANTIATE_TEST_SUITE_P(Names, SymbolFontNames, testing::ValuesIn(NAME_CASES),
                         [](const testing::TestParamInfo<NameCase> &info) { return info.param.name; });

} // namespace
