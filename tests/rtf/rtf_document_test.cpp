// Tests of the Qt builder: RTF read into a QTextDocument, checked through what Qt's text model then
// holds (blocks, fragments, their formats, tables). Runs on the offscreen platform.
#include "rtfdocument.h"
#include "rtfunits.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Text and format are copied out of the document, so a test can look at them by index. Adjacent
// text of equal format forms one fragment, which makes the number of fragments a check in itself.
struct Fragment {
    QString text;
    QTextCharFormat format;
};

// The fragments of one block, in order.
std::vector<Fragment> fragments(const QTextBlock &block)
{
    std::vector<Fragment> out;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        out.push_back({it.fragment().text(), it.fragment().charFormat()});
    return out;
}

// One line per block of the top frame, tables as "[a|b/c|d]".
QString outline(QTextDocument &document)
{
    QStringList lines;
    QTextFrame *root = document.rootFrame();
    for (auto it = root->begin(); !it.atEnd(); ++it) {
        // At a plain block the iterator has no current frame, and the cast of that null pointer is
        // null too, so the loop falls through to the block branch.
        if (QTextTable *table = qobject_cast<QTextTable *>(it.currentFrame())) {
            QStringList rows;
            for (int r = 0; r < table->rows(); ++r) {
                QStringList cells;
                for (int c = 0; c < table->columns(); ++c) {
                    QTextCursor cursor = table->cellAt(r, c).firstCursorPosition();
                    // Selects from the first to the last position inside the cell, so the text
                    // covers all of the cell's paragraphs and none of its neighbours'.
                    cursor.setPosition(table->cellAt(r, c).lastCursorPosition().position(), QTextCursor::KeepAnchor);
                    cells << cursor.selectedText();
                }
                rows << cells.join('|');
            }
            lines << "[" + rows.join('/') + "]";
        } else if (it.currentBlock().isValid()) {
            // Empty blocks add empty lines. This shows the block Qt keeps before a table that
            // starts the document and after one that ends it.
            lines << it.currentBlock().text();
        }
    }
    return lines.join('\n');
}

class RtfDocument : public testing::Test {
protected:
    bool read(const std::string &rtf)
    {
        // The view carries an explicit length and copies nothing: the string only has to live
        // until the call returns. Repeated calls read into the same document, which lets a test
        // check that old content is replaced.
        return rtfqt::readRtfInto(&document, QByteArrayView(rtf.data(), static_cast<qsizetype>(rtf.size())), &error);
    }

    QTextDocument document;
    // Starts non-empty so that a test can prove a successful read clears it.
    QString error = QStringLiteral("not set");
};

TEST_F(RtfDocument, GuideDocumentIsOneWordInMsSansSerifAtEightAndAHalfPoints)
{
    QFile file(QStringLiteral(RTF_GUIDE_DOCUMENT));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Pins the exact file, since the font, size and text expected below hold for that document
    // only.
    ASSERT_EQ(bytes.size(), 220);

    ASSERT_TRUE(rtfqt::readRtfInto(&document, bytes, &error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(document.blockCount(), 1) << "the final \\par leaves no empty block";
    EXPECT_EQ(document.toPlainText(), QStringLiteral("descripcion"));

    const auto parts = fragments(document.firstBlock());
    ASSERT_EQ(parts.size(), 1u);
    const QTextCharFormat &format = parts[0].format;
    EXPECT_EQ(format.fontFamilies().toStringList(), QStringList{QStringLiteral("MS Sans Serif")});
    EXPECT_EQ(format.fontStyleHint(), QFont::SansSerif) << "a missing face falls back to a sans-serif one";
    // RTF counts font sizes in half points, so 8.5 points is a size of 17 there.
    EXPECT_DOUBLE_EQ(format.fontPointSize(), 8.5);
    // Asks whether the property exists rather than for its value: an explicit black would look the
    // same in many views, yet would override their own text colour.
    EXPECT_FALSE(format.hasProperty(QTextFormat::ForegroundBrush)) << "no colour is set";
    EXPECT_FALSE(format.hasProperty(QTextFormat::BackgroundBrush));
    EXPECT_FALSE(format.hasProperty(QTextFormat::FontWeight));
    EXPECT_FALSE(format.fontItalic());
    EXPECT_FALSE(format.fontUnderline());

    const QTextBlockFormat block = document.firstBlock().blockFormat();
    EXPECT_FALSE(block.hasProperty(QTextFormat::BlockAlignment)) << "default paragraph";
    EXPECT_EQ(block.leftMargin(), 0);
    EXPECT_EQ(block.textIndent(), 0);
    EXPECT_EQ(block.topMargin(), 0);
}

TEST_F(RtfDocument, FormattingIsPushedAndPoppedWithGroups)
{
    ASSERT_TRUE(read("{\\rtf1 a{\\b b{\\i\\ul\\strike c}}d}"));
    const auto parts = fragments(document.firstBlock());
    // One fragment for each letter: the two inner groups each start a new format, and "d" is apart
    // from "a" only because other formats lie between them.
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].format.fontWeight(), QFont::Normal);
    EXPECT_EQ(parts[1].format.fontWeight(), QFont::Bold);
    EXPECT_FALSE(parts[1].format.fontItalic());
    EXPECT_EQ(parts[2].format.fontWeight(), QFont::Bold);
    EXPECT_TRUE(parts[2].format.fontItalic());
    EXPECT_TRUE(parts[2].format.fontUnderline());
    EXPECT_TRUE(parts[2].format.fontStrikeOut());
    EXPECT_EQ(parts[3].text, QStringLiteral("d"));
    EXPECT_EQ(parts[3].format.fontWeight(), QFont::Normal) << "the closed group restores the outer format";
    // No size is given in the document, so this is the default of 24 half points.
    EXPECT_DOUBLE_EQ(parts[3].format.fontPointSize(), 12.0);
}

TEST_F(RtfDocument, ColoursComeFromTheTableAndAutoSetsNone)
{
    // The first semicolon closes an empty entry 0, the automatic colour, so red is 1 and blue is
    // 2. Index 9 is past the table and must act like 0, which lets "b" and "c" join into one
    // fragment.
    ASSERT_TRUE(read("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue192;}"
                     "\\cf1\\highlight2 a\\cf0\\highlight0 b\\cf9 c}"));
    const auto parts = fragments(document.firstBlock());
    ASSERT_EQ(parts.size(), 2u) << "b and c look the same: no colour";
    EXPECT_EQ(parts[0].format.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(parts[0].format.background().color(), QColor(0, 0, 192));
    EXPECT_FALSE(parts[1].format.hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_FALSE(parts[1].format.hasProperty(QTextFormat::BackgroundBrush));
}

TEST_F(RtfDocument, FontsAndScripts)
{
    // \sub follows \super in the same group and must replace it, not add to it. The size of 20
    // half points gives 10 points.
    ASSERT_TRUE(read("{\\rtf1{\\fonttbl{\\f0\\froman Times;}{\\f1\\fmodern Courier;}}\\f1\\fs20 a\\super b\\sub c}"));
    const auto parts = fragments(document.firstBlock());
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].format.fontFamilies().toStringList(), QStringList{QStringLiteral("Courier")});
    EXPECT_EQ(parts[0].format.fontStyleHint(), QFont::TypeWriter);
    EXPECT_DOUBLE_EQ(parts[0].format.fontPointSize(), 10.0);
    EXPECT_EQ(parts[1].format.verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(parts[2].format.verticalAlignment(), QTextCharFormat::AlignSubScript);
}

TEST_F(RtfDocument, ParagraphsGetTheirOwnFormat)
{
    // Distances are in twips, 15 to a pixel: 720 becomes 48, 300 becomes 20, -360 becomes -24 and
    // 150 becomes 10. The \pard clears them all before the third paragraph sets its own alignment.
    ASSERT_TRUE(read("{\\rtf1 a\\par\\qc\\li720\\ri300\\fi-360\\sb150\\sa300 b\\par\\pard\\qj c\\line d}"));
    // Three, not four: \line breaks the line inside its paragraph and starts no new block.
    EXPECT_EQ(document.blockCount(), 3);
    QTextBlock block = document.firstBlock();
    EXPECT_FALSE(block.blockFormat().hasProperty(QTextFormat::BlockAlignment));
    block = block.next();
    // The mask drops any vertical flags, so only the horizontal part is compared.
    EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(block.blockFormat().leftMargin(), 48.0);
    EXPECT_DOUBLE_EQ(block.blockFormat().rightMargin(), 20.0);
    EXPECT_DOUBLE_EQ(block.blockFormat().textIndent(), -24.0);
    EXPECT_DOUBLE_EQ(block.blockFormat().topMargin(), 10.0);
    EXPECT_DOUBLE_EQ(block.blockFormat().bottomMargin(), 20.0);
    block = block.next();
    EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify)
        << "the last paragraph takes its format without a \\par";
    EXPECT_EQ(block.text(), QStringLiteral("c") + QChar(QChar::LineSeparator) + QStringLiteral("d"));
}

struct OutlineCase {
    std::string name;
    std::string rtf;
    QString outline;
};

void PrintTo(const OutlineCase &row, std::ostream *out)
{
    *out << row.name;
}

// Takes the parameter through WithParamInterface because RtfDocument already derives from
// testing::Test; TestWithParam would bring in a second copy of that base.
class RtfDocumentOutline : public RtfDocument, public testing::WithParamInterface<OutlineCase> {};

TEST_P(RtfDocumentOutline, HoldsTheBlocksAndTables)
{
    ASSERT_TRUE(read(GetParam().rtf)) << error.toStdString();
    EXPECT_EQ(outline(document), GetParam().outline);
}

const OutlineCase OUTLINE_CASES[] = {
    {"EmptyParagraphsStay", "{\\rtf1 a\\par\\par b\\par}", "a\n\nb"},
    {"UnicodeAndCodePages", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\u-10179?\\u-8704?\\u233?}", QStringLiteral("П😀é")},
    {"TableBetweenParagraphs",
     "{\\rtf1 before\\par\\trowd\\cellx1\\cellx2\\intbl a\\cell b\\cell\\row\\trowd\\cellx1\\cellx2\\intbl c\\cell d\\cell\\row"
     "\\pard after\\par}",
     "before\n[a|b/c|d]\nafter"},
    {"RowWithMoreCellsThanDefined", "{\\rtf1\\trowd\\cellx1\\intbl a\\cell b\\cell c\\cell\\row\\pard x}", "\n[a|b|c]\nx"},
    {"SecondRowWiderThanFirst",
     "{\\rtf1\\trowd\\cellx1\\intbl a\\cell\\row\\trowd\\cellx1\\cellx2\\intbl b\\cell c\\cell\\row}", "\n[a|/b|c]\n"},
    {"TwoTablesApart",
     "{\\rtf1\\trowd\\cellx1\\intbl a\\cell\\row\\pard mid\\par\\trowd\\cellx1\\intbl b\\cell\\row}", "\n[a]\nmid\n[b]\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RtfDocumentOutline, testing::ValuesIn(OUTLINE_CASES),
                         [](const testing::TestParamInfo<OutlineCase> &info) { return info.param.name; });

TEST_F(RtfDocument, BadDocumentKeepsWhatWasReadAndSaysWhere)
{
    // Puts content in the document first, so the next check also proves that a failed read
    // replaces it.
    ASSERT_TRUE(read("{\\rtf1 old}"));
    EXPECT_FALSE(read("{\\rtf1 abc\\par de"));
    EXPECT_EQ(document.toPlainText(), QStringLiteral("abc\nde"));
    // The input is 17 bytes long and its group is never closed, so the error is found at the end.
    EXPECT_TRUE(error.contains(QStringLiteral("byte 17"))) << error.toStdString();

    EXPECT_FALSE(read("not rtf at all"));
    EXPECT_TRUE(document.isEmpty()) << "the previous content is replaced";
    EXPECT_TRUE(error.contains(QStringLiteral("not an RTF document"))) << error.toStdString();
}

TEST_F(RtfDocument, HostileTableEndsCleanly)
{
    // Defines 5000 cells with the same right edge, which leaves no width between them, then ends
    // 301 cells in the row. The test asks only that the read succeeds and the text survives.
    std::string rtf = "{\\rtf1\\trowd";
    for (int i = 0; i < 5000; ++i)
        rtf += "\\cellx1";
    rtf += "\\intbl a\\cell";
    for (int i = 0; i < 300; ++i)
        rtf += "\\cell";
    rtf += "\\row}";
    EXPECT_TRUE(read(rtf));
    EXPECT_TRUE(document.toPlainText().contains(QStringLiteral("a")));
}

// Documents whose formatting alone would make them taller than Qt's layout can place (it never
// finishes past its page of some 8.4 million pixels): each keeps its text, and lays out.
struct TallCase {
    std::string name;
    std::string rtf;
};

void PrintTo(const TallCase &row, std::ostream *out)
{
    *out << row.name;
}

std::string repeated(const std::string &piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Kept as hex digits, the form in which \pict takes its data. It must stay above TALL_CASES, whose
// rows copy it when they are initialised: strings in one file are built in order of definition.
const std::string TINY_PNG = "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c49444154789c63f8cfc0"
                             "000003010100c9fe92ef0000000049454e44ae426082";

class TallDocument : public RtfDocument, public testing::WithParamInterface<TallCase> {};

TEST_P(TallDocument, KeepsItsTextAndLaysOut)
{
    // The result is not checked here; the text and the height below decide the test.
    read(GetParam().rtf);
    // Trimmed because a document that begins with a table has an empty block before it, which
    // would put a line break ahead of "uno".
    const QString text = document.toPlainText().trimmed();
    EXPECT_TRUE(text.startsWith(QStringLiteral("uno")) && text.endsWith(QStringLiteral("fin"))) << text.left(80).toStdString();
    // Without a width the lines would not wrap, and the height would not be that of the text as
    // shown in a box. The constant is in twips, the layout in pixels.
    document.setTextWidth(rtfqt::DESCRIPTION_BOX_WIDTH / rtf::TWIPS_PER_PIXEL);
    EXPECT_LT(document.size().height(), 8388607);
}

// Each row asks for more height than fits. 633600 twips are 42240 pixels, and as no \pard resets
// the spacing, 302 paragraphs would need about 12.8 million. With \slmult1 the same number counts
// 240ths of a line, so 2640 lines. Ten pictures of 2^24 twips would need about 11.2 million.
const TallCase TALL_CASES[] = {
    {"ParagraphsAPageApart", "{\\rtf1\\sb633600 uno\\par " + repeated("a\\par ", 300) + "fin}"},
    {"ExactLineSpacingOfAPage", "{\\rtf1\\sl-633600 uno\\par " + repeated("a\\par ", 300) + "fin}"},
    {"LinesThousandsOfLinesApart", "{\\rtf1\\sl633600\\slmult1 uno\\par " + repeated("a\\par ", 300) + "fin}"},
    {"HugeTextInANarrowCell", "{\\rtf1\\trowd\\cellx100\\intbl uno\\fs6633 " + repeated("6633cc", 400) + "\\fs24\\cell\\row fin}"},
    {"PicturesOfAMileEach",
     "{\\rtf1 uno\\par " + repeated("{\\pict\\pngblip\\picwgoal100\\pichgoal16777216 " + TINY_PNG + "}\\par ", 10) + "fin}"},
    {"CellsPaddedByAPage",
     "{\\rtf1 uno\\par " + repeated("\\trowd\\trpaddt633600\\trpaddft3\\cellx1000\\intbl a\\cell\\row ", 300) + "\\pard fin}"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TallDocument, testing::ValuesIn(TALL_CASES),
                         [](const testing::TestParamInfo<TallCase> &info) { return info.param.name; });

TEST_F(RtfDocument, TallDocumentKeepsItsFormattingUpToWhereQtCannotFollow)
{
    ASSERT_TRUE(read("{\\rtf1\\sb633600 " + repeated("a\\par ", 300) + "}"));
    // The formatting is dropped only once the height runs out: at 42240 pixels each, 198 such
    // margins stay below 8388607 and 199 do not. So the first paragraph keeps its margin and the
    // last, the 300th, gets none.
    EXPECT_DOUBLE_EQ(document.firstBlock().blockFormat().topMargin(), 633600.0 / rtf::TWIPS_PER_PIXEL);
    EXPECT_DOUBLE_EQ(document.lastBlock().blockFormat().topMargin(), 0);
    // Only formatting is given up, no paragraph, and the final \par adds no empty block.
    EXPECT_EQ(document.blockCount(), 300);
}

TEST_F(RtfDocument, DeepNestingEndsCleanly)
{
    // One level per brace and none closed: a reader that called itself for each group could use up
    // the stack here. The read must fail with an error instead and keep the letter before the
    // braces.
    EXPECT_FALSE(read("{\\rtf1 a" + std::string(100000, '{')));
    EXPECT_EQ(document.toPlainText(), QStringLiteral("a"));
}

} // namespace
