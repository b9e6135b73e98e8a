// Tests of the code pages: documents in every supported page read as their text (double-byte pages
// and symbol fonts too, small cases and real writers' documents), and the tables themselves (upper
// halves, their UTF-8 forms, the charsets' pages).
#include "rtf_cases.h"
#include "codepages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// One fixture serves three tables of documents, each instantiated under its own prefix, so a
// failure shows which group it belongs to.
class CodePageText : public testing::TestWithParam<TextCase> {};

TEST_P(CodePageText, ReadsAsExpected)
{
    expectPlainText(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Documents, CodePageText, testing::ValuesIn(CODE_PAGE_CASES), rowName<TextCase>);
INSTANTIATE_TEST_SUITE_P(DoubleByte, CodePageText, testing::ValuesIn(DOUBLE_BYTE_CASES), rowName<TextCase>);
INSTANTIATE_TEST_SUITE_P(SymbolFonts, CodePageText, testing::ValuesIn(SYMBOL_FONT_CASES), rowName<TextCase>);

// Double-byte text as WordPad's engine and Word write it, through \ansicpg and through a font's
// \fcharset, reads as LibreOffice's text export of the same file.
const std::string WRITERS = std::string(RTF_TEST_DATA) + "/writers/";

class DoubleByteDocument : public testing::TestWithParam<std::string> {};

TEST_P(DoubleByteDocument, ReadsAsLibreOfficesTextExport)
{
    // The parameter is a file name without its extension, which leads to both the document and its
    // reference under ref/.
    const std::string rtfText = readFile(WRITERS + GetParam() + ".rtf");
    // Stops early, since comparing an empty document with its reference would say nothing about
    // the code pages.
    ASSERT_FALSE(rtfText.empty()) << GetParam();
    std::string reference = readFile(WRITERS + "ref/" + GetParam() + ".txt");
    // rfind with position 0 can match only at the very start, which makes it a test for a prefix.
    ASSERT_EQ(reference.rfind("\xEF\xBB\xBF", 0), 0u) << "the export starts with a byte order mark";
    // Drops the three bytes of the mark, which the reader does not write. This must follow the
    // check above, or a reference without a mark would lose real text.
    reference.erase(0, 3);
    rtf::Result result;
    EXPECT_EQ(rtf::toPlainText(rtfText, &result), reference);
    // Checked apart from the text, since matching output alone would not show that the reader
    // reported an error.
    EXPECT_TRUE(result.ok()) << rtf::describe(result);
}

INSTANTIATE_TEST_SUITE_P(Writers, DoubleByteDocument,
                         testing::Values("hand-cp932-ansicpg", "hand-cp932-fcharset", "hand-cp932-uc2", "hand-cp936-ansicpg",
                                         "hand-cp936-fcharset", "hand-cp949-ansicpg", "hand-cp949-fcharset",
                                         "hand-cp950-ansicpg", "hand-cp950-fcharset", "wine-cp932", "wine-cp936",
                                         "wine-cp949", "wine-cp950"),
                         [](const testing::TestParamInfo<std::string> &info) {
                             // Test names may not contain hyphens: hand-cp932-uc2 becomes
                             // handcp932uc2. Names must still differ once the hyphens are gone.
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

// Word's symbol-font bullets: each mark is the character its font draws, on its item's line.
// (LibreOffice's text export prints its own bullets by level there, and the private-use codes raw.)
TEST(SymbolFontDocument, EachMarkIsTheCharacterItsFontDraws)
{
    rtf::Result result;
    const std::string text = rtf::toPlainText(readFile(WRITERS + "hand-symbol-bullets.rtf"), &result);
    ASSERT_TRUE(result.ok()) << rtf::describe(result);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The order is that of the document, because the search below only moves forward. The item
    // text tells apart marks that occur twice, such as the two check marks.
    const std::pair<std::string, std::string> MARKS[] = {
        {"•", "Punto de Symbol"},     {"▪", "Cuadrado"},          {"➢", "Punta de flecha"},
        {"✓", "Marca de verificación"}, {"✓", "Marca de Wingdings 2"}, {"•", "Código privado en Symbol"},
        {"☺", "y"},                   {"α", "."},
    };
    std::size_t from = 0;   // each mark comes after the one before it
    for (const auto &[mark, item] : MARKS) {
        const auto line = std::find_if(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(), [&](const std::string &l) {
            // The item is looked for from the mark onwards, so text standing before the mark does
            // not count.
            const auto at = l.find(mark);
            return at != std::string::npos && l.find(item, at) != std::string::npos;
        });
        ASSERT_NE(line, lines.end()) << mark << " before " << item << " in\n" << text;
        // The next search starts on the line just found, not after it, so two marks may share a
        // line, but none may come earlier than its predecessor.
        from = static_cast<std::size_t>(line - lines.begin());
    }
    // Byte 0xA7 is a small square in Wingdings and a club in Symbol, so a club anywhere shows that
    // the wrong table was used.
    EXPECT_EQ(text.find("♣"), std::string::npos) << "Wingdings' square bullet is read through Symbol's table";
}

// The font table tells which fonts were read as symbol fonts, and a font's name is read in its own page.
TEST(FontTable, SaysWhichFontsAreSymbolFontsAndReadsNamesInTheirPage)
{
    RecordingHandler handler;
    // The appended table opens two groups and closes three; the last brace closes the group
    // SYMBOL_FONTS leaves open. In the name, \'82\'6c is one full-width M in 932, the page that
    // \fcharset128 selects.
    const rtf::Result result = rtf::read(SYMBOL_FONTS + "{\\fonttbl{\\f10\\fcharset128 \\'82\\'6c\\'82\\'72 \\'83\\'53\\'83\\'56\\'83\\'62\\'83\\'4e;}}}", handler);
    ASSERT_TRUE(result.ok()) << rtf::describe(result);
    // Must stop the test on failure, because fonts 2, 9 and 10 are indexed below.
    ASSERT_EQ(handler.fonts.size(), 11u);
    std::string symbolFonts;
    // Writes one letter per font in table order, so a single comparison covers all eleven and a
    // failure shows which position is wrong.
    for (const rtf::FontEntry &font : handler.fonts)
        symbolFonts += font.symbolMapped ? "S" : "-";
    EXPECT_EQ(symbolFonts, "-SSSSSSSSS-") << "Times New Roman and the Japanese font are no symbol fonts";
    EXPECT_EQ(handler.fonts[2].name, "Wingdings");
    // The name keeps the case it was written in, though the S at this position shows it was
    // recognised as a symbol font.
    EXPECT_EQ(handler.fonts[9].name, "wingdings");
    EXPECT_EQ(handler.fonts[10].name, "ＭＳ ゴシック");
    EXPECT_EQ(handler.fonts[10].codePage, 932);
}

TEST(CodePages, EveryNamedPageDecodesItsUpperHalf)
{
    for (int page : {437, 850, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 10000})
        EXPECT_NE(rtf::codePageUpperHalf(page), nullptr) << page;
    // A double-byte page has no table of 128 single characters, and a lead byte such as 0x82 is
    // undefined when decoded alone.
    EXPECT_EQ(rtf::codePageUpperHalf(932), nullptr);
    EXPECT_EQ(rtf::decodeByte(932, 0x82), 0xFFFDu);
    EXPECT_EQ(rtf::decodeByte(1252, 0x81), 0xFFFDu) << "an undefined byte is not invented";
}

// Rebuilds each entry from decodeByte and compares. An entry holds the number of UTF-8 bytes in
// its top 8 bits and the bytes below, the first one lowest. Byte 0x80 of 1252 is U+20AC, in UTF-8
// E2 82 AC, so its entry is 0x03AC82E2.
TEST(CodePages, UtfTablesHoldEachByteEncoded)
{
    for (int page : {437, 850, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 10000}) {
        const std::uint32_t *table = rtf::codePageUtf8(page);
        ASSERT_NE(table, nullptr) << page;
        for (int b = 0; b < 256; ++b) {
            const char32_t cp = rtf::decodeByte(page, static_cast<unsigned char>(b));
            std::string expected;
            // Control characters other than tab, and 0x7F, are expected to have length 0, so they
            // add nothing to the text.
            if (!((cp < 0x20 && cp != '\t') || cp == 0x7F)) {
                if (cp < 0x80) {
                    expected += static_cast<char>(cp);
                } else if (cp < 0x800) {
                    expected += static_cast<char>(0xC0 | (cp >> 6));
                    expected += static_cast<char>(0x80 | (cp & 0x3F));
                } else {
                    // Three bytes are the most an entry can hold beside its length, so there is no
                    // four-byte form. An undefined byte comes this way as U+FFFD, which is EF BF
                    // BD.
                    expected += static_cast<char>(0xE0 | (cp >> 12));
                    expected += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                    expected += static_cast<char>(0x80 | (cp & 0x3F));
                }
            }
            std::string got;
            // The length in the top bits sets the number of turns; turn i takes bits 8*i to 8*i+7.
            for (std::uint32_t i = 0; i < table[b] >> 24; ++i)
                got += static_cast<char>((table[b] >> (8 * i)) & 0xFF);
            EXPECT_EQ(got, expected) << "page " << page << " byte " << b;
        }
    }
    EXPECT_EQ(rtf::codePageUtf8(932), nullptr);
}

// 0 means that the charset names no page, which holds for charset 1 as well as for an unknown
// number such as 999.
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
