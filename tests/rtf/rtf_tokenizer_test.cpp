// Tests of the bytes layer alone: bytes into tokens, control words read in wide steps and byte by
// byte alike, skipping \bin data, the UTF-8 decoder and case-blind name comparison beside it, and
// the first stage of the text scan.
#include "bytes.h"
#include "rtf_cases.h"
#include "tokenizer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Checks the byte-level parts of the RTF reader by running them on short inputs and comparing what
// comes out with values written in tables or worked out here by simpler means. The tokenizer is
// driven by repeated calls to next(), each going on from where the last one stopped, and
// dumpTokens flattens the whole run into one string, so a single comparison covers kinds, names,
// parameters and offsets. The word test reads the same control word in a short and a long input
// and expects equal tokens. The block scan is held against a mask built byte by byte, and the
// UTF-8 decoder against the encoder and a table of malformed bytes. The tests share only constant
// tables, so they can run in any order.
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
            // The parameter is written only when there was one, so \b and \b0 give different
            // dumps. A trailing + marks a name that was cut: 40 letters come out as 32 and the +.
            out += "\\" + std::string(t.text) + (t.hasParameter ? std::to_string(t.parameter) : "") + (t.overlong ? "+" : "");
            break;
        case rtf::TokenKind::ControlSymbol:
            // A backslash as the last byte has no symbol after it, so the dump shows \! and no NUL
            // byte. A hex escape cut short still has its quote and shows as \'! instead.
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
            // The quotes make spaces visible: in "\b  x" the first space is the delimiter and the
            // second belongs to the text, giving " x" at offset 3.
            out += "\"" + std::string(t.text) + "\"";
            break;
        case rtf::TokenKind::End:
            break;
        }
        // Offsets count input bytes, including those that give no token: in "a\r\nb" the dropped
        // line end puts b at 3.
        out += "@" + std::to_string(t.offset);
    }
    return out;
}

struct TokenCase {
    std::string name;
    std::string input;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Failure messages then show the row's name.
void PrintTo(const TokenCase &row, std::ostream *out)
{
    *out << row.name;
}

// The fixture has the same short name as the class under test, which is why the latter is written
// with rtf:: throughout.
class Tokenizer : public testing::TestWithParam<TokenCase> {};

TEST_P(Tokenizer, CutsBytesIntoTokens)
{
    EXPECT_EQ(dumpTokens(GetParam().input), GetParam().expected);
}

// The offset after a long item shows that all of it was consumed. The overlong word takes one
// backslash, 40 letters and a space, so x stands at 42 though only 32 letters are returned.
// Parameters outside the 32-bit signed range stop at its limits.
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

// GoogleTest needs the names to be unique within the suite and made of letters, digits and
// underscores.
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
    // The semicolon ends a name or a parameter without being swallowed as a delimiter, so both
    // inputs must stop at the same position. Without it the x letters would join a word such as
    // \b.
    const std::string far = word + ";" + std::string(40, 'x');
    rtf::Tokenizer nearEnd(word);
    rtf::Tokenizer farFromEnd(far);
    const rtf::Token a = nearEnd.next();
    const rtf::Token b = farFromEnd.next();
    ASSERT_EQ(a.kind, rtf::TokenKind::ControlWord);
    EXPECT_EQ(b.kind, a.kind);
    EXPECT_EQ(b.text, a.text);
    EXPECT_EQ(b.hash, a.hash);
    EXPECT_EQ(b.key, a.key);
    EXPECT_EQ(b.parameter, a.parameter);
    EXPECT_EQ(b.hasParameter, a.hasParameter);
    EXPECT_EQ(b.overlong, a.overlong);
    EXPECT_EQ(farFromEnd.position(), nearEnd.position());
    // An overlong word's text holds only part of the name, so hash and key are not worked out
    // again from it; the two readings must still agree.
    if (!a.overlong) {
        EXPECT_EQ(a.hash, rtf::wordHash(a.text));
        EXPECT_EQ(a.key, rtf::wordKey(a.text));
    }
}

// The lengths lie on both sides of 8 and 16 letters and of 8 digits, where a wide step would end
// and the next one begin.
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

// The text scan's first stage marks, 64 bytes at a time, the bytes that are not printable plain
// text: backslashes, braces, control bytes, DEL and 8-bit bytes. Every way of working it out (byte
// by byte, SSE2, and AVX2 where this processor has it) marks exactly those.
TEST(FirstStage, EveryWayMarksTheBytesThatNeedALook)
{
    std::vector<std::array<unsigned char, 64>> blocks;
    for (int value = 0; value < 256; ++value) {
        // These positions include the first and last bytes of 16-byte and 32-byte steps, where a
        // misplaced lane or shift would show.
        for (const std::size_t at : {0, 1, 15, 16, 31, 32, 47, 63}) {
            std::array<unsigned char, 64> block;
            // The filler needs no look, so at most one bit is expected: a brace at 16 gives
            // 0x10000.
            block.fill('a');
            block[at] = static_cast<unsigned char>(value);
            blocks.push_back(block);
        }
    }
    // The fixed seed gives the same 500 blocks on every run, and unsigned arithmetic wraps without
    // undefined behaviour.
    std::uint32_t x = 12345;
    for (int i = 0; i < 500; ++i) {
        std::array<unsigned char, 64> block;
        for (unsigned char &b : block) {
            x = x * 1103515245u + 12345u;
            // The low bits of such a generator repeat after short cycles, so the byte is taken
            // from bits 16 to 23.
            b = static_cast<unsigned char>(x >> 16);
        }
        blocks.push_back(block);
    }
    for (const auto &block : blocks) {
        // Bit i stands for byte i of the block, so the shifted one must be 64 bits wide to reach
        // bit 63.
        std::uint64_t expected = 0;
        for (std::size_t i = 0; i < 64; ++i) {
            const unsigned char b = block[i];
            if (b < 0x20 || b >= 0x7F || b == '\\' || b == '{' || b == '}')
                expected |= std::uint64_t{1} << i;
        }
        EXPECT_EQ(rtf::blocks::lookScalar(block.data()), expected);
        EXPECT_EQ(rtf::blocks::lookPortable(block.data()), expected);
#ifdef RTF_HAVE_AVX2
        // Being compiled in does not mean the processor can run it; without this check the call
        // could stop on an illegal instruction.
        if (rtf::blocks::processorHasAvx2()) {
            EXPECT_EQ(rtf::blocks::lookAvx2(block.data()), expected);
        }
#endif
    }
}

// The tokenizer returns the word and leaves the data to the caller, who must call skip before the
// next token. After the delimiter only "ab" remains, so asking for 4 bytes yields 2 and leaves the
// input at its end.
TEST(TokenizerSkip, SkipsNoMoreThanIsThere)
{
    rtf::Tokenizer tokenizer("\\bin4 ab");
    EXPECT_EQ(tokenizer.next().text, "bin");
    EXPECT_EQ(tokenizer.skip(4), 2u);
    EXPECT_EQ(tokenizer.next().kind, rtf::TokenKind::End);
}

std::u32string decodeAll(std::string_view utf8)
{
    std::u32string out;
    for (std::size_t at = 0; at < utf8.size();) {
        const rtf::Utf8Char c = rtf::decodeUtf8(utf8, at);
        // The loop moves on by this length alone, so even a bad byte has to count for at least
        // one.
        EXPECT_GE(c.length, 1u);
        out.push_back(c.cp);
        at += c.length;
    }
    return out;
}

TEST(Utf8, DecodesWhatTheEncoderWritesForEveryScalarValue)
{
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Surrogates D800 to DFFF are not scalar values, so the loop jumps over them and goes on
        // with E000 in the same pass.
        if (cp == 0xD800)
            cp = 0xE000;
        std::string utf8;
        rtf::appendUtf8(utf8, cp);
        const rtf::Utf8Char c = rtf::decodeUtf8(utf8, 0);
        // An assertion that ends the test keeps one fault from being reported for over a million
        // values.
        ASSERT_EQ(c.cp, cp);
        ASSERT_EQ(c.length, utf8.size());
    }
}

// Bytes that are no character give U+FFFD each, and decoding goes on with the next byte.
struct Utf8Case {
    std::string name;
    // The rows build this from plain literals, so a NUL byte inside one would cut it short.
    std::string bytes;
    std::u32string expected;
};

void PrintTo(const Utf8Case &row, std::ostream *out)
{
    *out << row.name;
}

class Utf8Malformed : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Malformed, GivesReplacementCharactersAndGoesOn)
{
    EXPECT_EQ(decodeAll(GetParam().bytes), GetParam().expected);
}

// A failed sequence uses up only its first byte. In E2 28 A1 the lead gives U+FFFD, 28 is then
// read as a parenthesis, and A1 is a stray continuation. The literal "a\x80" "b" is split because
// b would otherwise be read as another hex digit.
const Utf8Case UTF8_CASES[] = {
    {"StrayContinuation", "a\x80" "b", U"a\uFFFDb"},
    {"OverlongTwoBytes", "\xC0\xAF", U"\uFFFD\uFFFD"},
    {"OverlongThreeBytes", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
    {"OverlongFourBytes", "\xF0\x8F\xBF\xBF", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"Surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
    {"PastTheLastCodePoint", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"LeadThatBeginsNothing", "\xF8\x88\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"ContinuationMissing", "\xE2\x28\xA1", U"\uFFFD(\uFFFD"},
    {"CutAtTheEnd", "x\xF0\x9F\x98", U"x\uFFFD\uFFFD\uFFFD"},
    {"WellFormedAfterBad", "\xFF\xC3\xA9", U"\uFFFD\u00E9"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Malformed, testing::ValuesIn(UTF8_CASES), rowName<Utf8Case>);

TEST(EqualsIgnoringCase, FoldsOnlyAsciiLetters)
{
    static constexpr struct {
        std::string_view a;
        std::string_view b;
        bool equal;
    } CASES[] = {
        {"HYPERLINK", "hyperlink", true},
        {"Wingdings 3", "wingdings 3", true},
        {"", "", true},
        {"symbol", "symbols", false},
        {"@[\\]^", "`{|}~", false},             // 0x20 apart, but no letters
        {"\xC3\x89", "\xC3\xA9", false},          // \u00C9 and \u00E9: not ASCII
        {"SYMBOL", "SYMBOM", false},
    };
    // Both orders are tried, so the shorter name is once the first argument and once the second.
    for (const auto &row : CASES) {
        EXPECT_EQ(rtf::equalsIgnoringCase(row.a, row.b), row.equal) << row.a << " / " << row.b;
        EXPECT_EQ(rtf::equalsIgnoringCase(row.b, row.a), row.equal) << row.b << " / " << row.a;
    }
}

} // namespace
