// Tests of the code pages: documents in every supported page read as their text, and the tables
// themselves (upper halves, their UTF-8 forms, the charsets' pages).
#include "rtf_cases.h"
#include "rtfcodepages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

class CodePageText : public testing::TestWithParam<TextCase> {};

TEST_P(CodePageText, ReadsAsExpected)
{
    expectPlainText(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Documents, CodePageText, testing::ValuesIn(CODE_PAGE_CASES), rowName<TextCase>);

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
