// Tests of lists in the reader and the plain text: small documents in both of RTF's list forms and
// with bad references, and the writers' list documents, whose definitions and items are checked and
// whose text is compared line by line with LibreOffice's text export.
#include "rtf_cases.h"
#include "rtflists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

class ListText : public testing::TestWithParam<TextCase> {};

TEST_P(ListText, ReadsAsExpected)
{
    expectPlainText(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, ListText, testing::ValuesIn(LIST_CASES), rowName<TextCase>);

TEST(ListText, AListTableCutShortEndsTheReadingAsTruncated)
{
    const std::string input = "{\\rtf1 a\\par{\\*\\listtable{\\list{\\listlevel{\\leveltext\\'01";
    rtf::Result result;
    EXPECT_EQ(rtf::toPlainText(input, &result), "a\n");
    EXPECT_EQ(result.status, rtf::Status::Truncated);
}

std::string writerFile(const std::string &name)
{
    return readFile(std::string(RTF_TEST_DATA) + "/writers/" + name);
}

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The writers' list documents against LibreOffice's text export. Where LibreOffice reads the
// document wrongly (see the README beside the documents), `ours` lists the lines as the document
// has them, in place of LibreOffice's.
struct ReferenceCase {
    std::string name;
    std::vector<std::string> ours;
};

void PrintTo(const ReferenceCase &row, std::ostream *out)
{
    *out << row.name;
}

class ListReference : public testing::TestWithParam<ReferenceCase> {};

TEST_P(ListReference, PlainTextIsLibreOfficesTextExport)
{
    const ReferenceCase &row = GetParam();
    const std::string name = row.name;
    std::string reference = readFile(std::string(RTF_TEST_DATA) + "/writers/ref/" + name + ".txt");
    ASSERT_FALSE(reference.empty());
    if (reference.starts_with("\xEF\xBB\xBF"))
        reference.erase(0, 3);
    rtf::Result result;
    const std::vector<std::string> got = lines(rtf::toPlainText(writerFile(name + ".rtf"), &result));
    EXPECT_TRUE(result.ok()) << rtf::describe(result);
    std::vector<std::string> expected = lines(reference);
    // LibreOffice ends some documents with blank lines of empty paragraphs; they are not compared.
    while (!expected.empty() && expected.back().empty())
        expected.pop_back();
    std::vector<std::string> compared = got;
    while (!compared.empty() && compared.back().empty())
        compared.pop_back();
    ASSERT_EQ(compared.size(), expected.size()) << testing::PrintToString(got);
    std::size_t corrected = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (corrected < row.ours.size() && compared[i] == row.ours[corrected]) {
            ++corrected;
            continue;
        }
        EXPECT_EQ(compared[i], expected[i]) << "line " << i + 1;
    }
    EXPECT_EQ(corrected, row.ours.size()) << "every line where LibreOffice is wrong reads as the document has it";
}

const ReferenceCase REFERENCE_CASES[] = {
    {"lo-bullets", {}},
    {"lo-numbered-start", {}},
    {"lo-numbered-nested", {}},
    {"lo-headings", {}},
    // LibreOffice indents a heading whose list shows no number; it starts at the margin.
    {"lo-headings-plain", {"Introducción", "Alcance", "Términos", "Uso"}},
    // AbiWord writes • for every level; LibreOffice shows its own marks for the deeper ones.
    {"abw-bullets", {"        • Pera limonera ", "            • Madura en julio", "        • Pera conferencia"}},
    {"abw-numbered", {}},
    {"pandoc-lists", {}},
    // LibreOffice numbers the three numbered lists on as one; \pntext and \pn say otherwise.
    {"hand-pn-lists", {"    a) Tablas", "    b) Fuentes", "    IV. Usos", "    V. Riesgos"}},
    {"wine-pn-lists", {"    a) Tablas", "    b) Fuentes", "    IV. Usos", "    V. Riesgos"}},
};

// Test names take letters and digits only: "lo-bullets" becomes "lo_bullets".
std::string referenceName(const testing::TestParamInfo<ReferenceCase> &info)
{
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Writers, ListReference, testing::ValuesIn(REFERENCE_CASES), referenceName);

// The symbol-font markers: each font through its own table, and a private-use code with no symbol
// font behind it taken from its level. LibreOffice's export prints •, ◦, ▪ by level instead.
TEST(ListMarkers, SymbolFontBulletsAreTheCharactersTheyShow)
{
    RecordingHandler handler;
    ASSERT_TRUE(rtf::read(writerFile("hand-symbol-bullets.rtf"), handler).ok());
    std::vector<std::string> markers;
    for (const RecordingHandler::Item &item : handler.items)
        markers.push_back(std::string(rtf::trimMarker(item.marker)));
    const std::vector<std::string> expected = {"•", "•", "▪", "➢", "✓", rtf::toPlainText(
        "{\\rtf1{\\fonttbl{\\f3\\fcharset2 Wingdings 2;}}\\f3 P}").substr(0, 4), "•", "•"};
    EXPECT_EQ(markers.size(), expected.size());
    for (std::size_t i = 0; i < std::min(markers.size(), expected.size()); ++i) {
        if (i == 5)
            continue;   // Wingdings 2's check mark: whatever its table gives, checked with the tables
        EXPECT_EQ(markers[i], expected[i]) << "item " << i;
    }
    ASSERT_EQ(handler.lists.size(), 4u);
    EXPECT_EQ(handler.lists[1].levels.size(), 3u);
    EXPECT_EQ(handler.lists[1].levels[1].text, "➢") << "the level's text through Wingdings";
    EXPECT_EQ(handler.lists[3].levels[0].text, "•") << "U+F0B7 in Symbol";
}

// Facts of the definitions the writers' documents hold, one row per level.
struct LevelCase {
    std::string name;
    std::string file;
    int list;   // ListDefinition::id
    std::size_t level;
    rtf::ListStyle style;
    int start;
    std::string text;
    int leftIndent;
    int firstIndent;
};

void PrintTo(const LevelCase &row, std::ostream *out)
{
    *out << row.name;
}

class ListLevels : public testing::TestWithParam<LevelCase> {};

TEST_P(ListLevels, AreAsTheDocumentDefinesThem)
{
    const LevelCase &row = GetParam();
    RecordingHandler handler;
    ASSERT_TRUE(rtf::read(writerFile(row.file), handler).ok());
    const rtf::ListDefinition *found = nullptr;
    for (const rtf::ListDefinition &definition : handler.lists) {
        if (definition.id == row.list)
            found = &definition;
    }
    ASSERT_NE(found, nullptr) << "no list " << row.list;
    ASSERT_LT(row.level, found->levels.size());
    const rtf::ListLevel &level = found->levels[row.level];
    EXPECT_EQ(level.style, row.style);
    EXPECT_EQ(level.start, row.start);
    EXPECT_EQ(level.text, row.text);
    EXPECT_EQ(level.leftIndent, row.leftIndent);
    EXPECT_EQ(level.firstIndent, row.firstIndent);
}

using S = rtf::ListStyle;
const LevelCase LEVEL_CASES[] = {
    {"LibreOfficeBullet", "lo-bullets.rtf", 1, 0, S::Bullet, 1, "•", 720, -360},
    {"LibreOfficeCircle", "lo-bullets.rtf", 1, 1, S::Bullet, 1, "◦", 1440, -360},
    {"LibreOfficeSquare", "lo-bullets.rtf", 1, 2, S::Bullet, 1, "▪", 2160, -360},
    {"StartsAtFour", "lo-numbered-start.rtf", 1, 0, S::Decimal, 4, std::string("\0.", 2), 720, -360},
    {"UpperRoman", "lo-numbered-nested.rtf", 1, 0, S::UpperRoman, 1, std::string("\0.", 2), 720, -360},
    {"LowerLetterWithParenthesis", "lo-numbered-nested.rtf", 1, 1, S::LowerLetter, 1, "\x01)", 1440, -360},
    {"LowerRoman", "lo-numbered-nested.rtf", 1, 2, S::LowerRoman, 1, "\x02.", 2160, -360},
    {"SecondListUpperLetter", "lo-numbered-nested.rtf", 2, 0, S::UpperLetter, 1, std::string("\0.", 2), 720, -360},
    {"HeadingWithoutNumber", "lo-headings-plain.rtf", 1, 0, S::None, 1, std::string("\0", 1), 432, -432},
    {"TwoLevelNumber", "abw-numbered.rtf", 2, 1, S::Decimal, 1, std::string("\0.\x01.", 4), 0, 0},
    {"OldFormBullet", "hand-pn-lists.rtf", -1, 0, S::Bullet, 1, "•", 0, 0},
    {"OldFormDecimal", "hand-pn-lists.rtf", -2, 0, S::Decimal, 1, std::string("\0.", 2), 0, 0},
    {"OldFormLowerLetter", "hand-pn-lists.rtf", -3, 0, S::LowerLetter, 1, std::string("\0)", 2), 0, 0},
    {"OldFormUpperRomanFromFour", "hand-pn-lists.rtf", -4, 0, S::UpperRoman, 4, std::string("\0.", 2), 0, 0},
    {"WordPadEngineDecimal", "wine-pn-lists.rtf", -2, 0, S::Decimal, 1, std::string("\0.", 2), 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Writers, ListLevels, testing::ValuesIn(LEVEL_CASES), rowName<LevelCase>);

// Paragraphs carry their list and level, and an item is told before its text.
TEST(ListItems, ParagraphsCarryTheirListAndLevel)
{
    RecordingHandler handler;
    ASSERT_TRUE(rtf::read(writerFile("lo-numbered-nested.rtf"), handler).ok());
    std::vector<std::pair<int, int>> items;
    for (const RecordingHandler::Item &item : handler.items)
        items.emplace_back(item.list, item.level);
    const std::vector<std::pair<int, int>> expected = {{1, 0}, {1, 1}, {1, 2}, {1, 2}, {1, 1}, {1, 0}, {2, 0}, {2, 0}};
    EXPECT_EQ(items, expected);
    std::vector<std::pair<int, int>> paragraphs;
    for (const rtf::ParaProps &props : handler.paragraphs) {
        if (props.list)
            paragraphs.emplace_back(props.list, props.listLevel);
    }
    EXPECT_EQ(paragraphs, expected);
    EXPECT_NE(handler.events.find("|*1.0' I.\t'[f3"), std::string::npos) << "the item comes before its text";
}

// Numbers in each style, as the counters write them.
TEST(ListNumbers, AreWrittenInTheirStyles)
{
    EXPECT_EQ(rtf::listNumber(rtf::ListStyle::Decimal, 12), "12");
    EXPECT_EQ(rtf::listNumber(rtf::ListStyle::UpperRoman, 1994), "MCMXCIV");
    EXPECT_EQ(rtf::listNumber(rtf::ListStyle::LowerRoman, 4), "iv");
    EXPECT_EQ(rtf::listNumber(rtf::ListStyle::LowerRoman, 0), "0") << "no roman zero";
    EXPECT_EQ(rtf::listNumber(rtf::ListStyle::UpperLetter, 3), "C");
    EXPECT_EQ(rtf::listNumber(rtf::ListStyle::LowerLetter, 28), "bb");
    EXPECT_EQ(rtf::listNumber(rtf::ListStyle::Bullet, 3), "");
}

// Whether a note's text runs on from its mark without white space between.
struct NoteMarkCase {
    std::string name;
    std::string note;
    std::string mark;
    bool needsSpace;
};

void PrintTo(const NoteMarkCase &row, std::ostream *out)
{
    *out << row.name;
}

class NoteMarks : public testing::TestWithParam<NoteMarkCase> {};

TEST_P(NoteMarks, NeedASpaceOnlyBeforeText)
{
    EXPECT_EQ(rtf::noteMarkNeedsSpace(GetParam().note, GetParam().mark), GetParam().needsSpace);
}

const NoteMarkCase NOTE_MARK_CASES[] = {
    {"TextRightAfterTheMark", "1Texto", "1", true},
    {"LetterOfTwoBytesAfterTheMark", "1\xC3\xA1rbol", "1", true},
    {"MarkOfTwoLetters", "iiTexto", "ii", true},
    {"SpaceAfterTheMark", "1 Texto", "1", false},
    {"TabAfterTheMark", "1\tTexto", "1", false},
    {"LineEndAfterTheMark", "1\nTexto", "1", false},
    {"NoBreakSpaceAfterTheMark", "1\xC2\xA0Texto", "1", false},
    {"EnSpaceAfterTheMark", "1\xE2\x80\x82Texto", "1", false},
    {"LineSeparatorAfterTheMark", "1\xE2\x80\xA8Texto", "1", false},
    {"OnlyTheMark", "1", "1", false},
    {"NoteThatDoesNotStartWithItsMark", "Texto 1", "1", false},
    {"NoMark", "Texto", "", false},
};
INSTANTIATE_TEST_SUITE_P(Cases, NoteMarks, testing::ValuesIn(NOTE_MARK_CASES), rowName<NoteMarkCase>);

// The marker each item shows, in document order: the writer's own where it wrote one, else the
// number its list counts; overrides of one list count together unless one restarts.
TEST(ListMarkers, AreWrittenElseCounted)
{
    const auto decimal = [](int id, bool restarts, int start) {
        rtf::ListDefinition definition;
        definition.id = id;
        definition.listId = 10;
        definition.restarts = restarts;
        definition.levels.push_back({rtf::ListStyle::Decimal, start, std::string("\0.", 2)});
        definition.levels.push_back({rtf::ListStyle::Bullet, 1, "-"});
        return definition;
    };
    rtf::ListCounter counter;
    counter.define(decimal(1, false, 1));
    counter.define(decimal(2, false, 1));
    counter.define(decimal(3, true, 5));
    const struct {
        const char *what;
        int list;
        int level;
        std::string_view written;
        std::string shown;
    } steps[] = {
        {"first item", 1, 0, "", "1."},
        {"an override of the same list counts on", 2, 0, "", "2."},
        {"an override that restarts counts alone", 3, 0, "", "5."},
        {"the writer's marker wins, trimmed, and still counts", 1, 0, " 9.\t", "9."},
        {"a marker of blanks is none", 1, 0, " \t", "4."},
        {"a level of bullets", 1, 1, "", "-"},
        {"a paragraph of no list with a marker", 0, 0, "*\t", "*"},
        {"a paragraph of no list without one", 0, 0, "", ""},
        {"a list never defined", 7, 0, "", ""},
    };
    for (const auto &step : steps) {
        rtf::ListItem item;
        item.list = step.list;
        item.level = step.level;
        item.marker = step.written;
        EXPECT_EQ(counter.countItem(item), step.shown) << step.what;
    }
}

} // namespace
