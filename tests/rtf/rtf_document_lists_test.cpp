// Tests of lists in the Qt builder: the writers' list documents read into a QTextDocument, each item
// checked for its QTextList, the marker style Qt draws or the marker we write, its number, and the
// indents that place its text. Runs on the offscreen platform.
#include "rtfdocument.h"
#include "lists.h"

#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

QByteArray writerFile(const std::string &name)
{
    QFile file(QString::fromStdString(std::string(RTF_TEST_DATA) + "/writers/" + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The block whose text is `text`, after a marker of ours and its tab when it has one.
QTextBlock blockOf(const QTextDocument &document, const QString &text)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString content = block.text();
        if (content == text || (content.endsWith(QLatin1Char('\t') + text) && content.count(QLatin1Char('\t')) == 1))
            return block;
    }
    return {};
}

constexpr int NOT_LISTED = 1;   // no QTextListFormat::Style has this value

struct ItemCase {
    std::string name;
    std::string file;
    QString text;              // the item's own text
    int style;                 // the QTextListFormat::Style of its list (that the document asks for), or NOT_LISTED
    bool qtDraws;              // Qt draws the marker; otherwise the block starts with ours
    QString marker;            // what the item's marker reads: Qt's itemText(), or ours without its tab
    int count;                 // items in its QTextList
    qreal leftMargin;          // pixels: the text's indent
    qreal textIndent;          // pixels: the first line's, relative to it
};

void PrintTo(const ItemCase &row, std::ostream *out)
{
    *out << row.name;
}

class ListItems : public testing::TestWithParam<ItemCase> {};

TEST_P(ListItems, AreInTheirListWithTheirMarkerAndIndent)
{
    const ItemCase &row = GetParam();
    QTextDocument document;
    QString error;
    ASSERT_TRUE(rtfqt::readRtfInto(&document, writerFile(row.file), &error)) << error.toStdString();
    const QTextBlock block = blockOf(document, row.text);
    ASSERT_TRUE(block.isValid()) << "no block " << row.text.toStdString() << " in " << document.toPlainText().toStdString();
    EXPECT_NEAR(block.blockFormat().leftMargin(), row.leftMargin, 0.1);
    EXPECT_NEAR(block.blockFormat().textIndent(), row.textIndent, 0.1);
    QTextList *list = block.textList();
    if (row.style == NOT_LISTED) {
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(block.text(), row.marker.isEmpty() ? row.text : row.marker + QLatin1Char('\t') + row.text);
        return;
    }
    ASSERT_NE(list, nullptr);
    const QTextListFormat format = list->format();
    EXPECT_EQ(list->count(), row.count);
    if (row.qtDraws) {
        EXPECT_EQ(format.style(), row.style);
        if (!row.marker.isEmpty()) {
            EXPECT_EQ(list->itemText(block), row.marker);
        }
        EXPECT_EQ(block.text(), row.text) << "Qt draws the marker; none is written";
    } else {
        EXPECT_EQ(format.style(), QTextListFormat::ListStyleUndefined) << "Qt draws nothing of its own";
        EXPECT_EQ(format.intProperty(rtfqt::LIST_STYLE_PROPERTY), row.style);
        EXPECT_EQ(block.text(), row.marker + QLatin1Char('\t') + row.text);
        EXPECT_TRUE(block.begin().fragment().charFormat().boolProperty(rtfqt::LIST_MARKER_PROPERTY));
        // The tab reaches the hanging indent, or with a first line right of the others the next
        // default stop (a multiple of 48 pixels from the margin).
        const qreal start = row.leftMargin + row.textIndent;
        const qreal stop = row.textIndent < 0 ? row.leftMargin : (std::floor(start / 48) + 1) * 48;
        ASSERT_FALSE(block.blockFormat().tabPositions().isEmpty());
        EXPECT_NEAR(block.blockFormat().tabPositions()[0].position, stop - start, 0.1);
    }
}

using F = QTextListFormat;
const ItemCase ITEM_CASES[] = {
    {"BulletsOfOneLevelAreOneList", "lo-bullets.rtf", "Manzana", F::ListDisc, true, "", 3, 48, 0},
    {"SecondLevelIsCircle", "lo-bullets.rtf", "Pera limonera", F::ListCircle, true, "", 2, 96, 0},
    {"ThirdLevelIsSquare", "lo-bullets.rtf", "Madura en julio", F::ListSquare, true, "", 1, 144, 0},
    {"ListFromFourNumberedByUs", "lo-numbered-start.rtf", "Buscar la sustancia", F::ListDecimal, false, "5.", 3, 48, -24},
    {"UpperRoman", "lo-numbered-nested.rtf", "Bases", F::ListUpperRoman, true, "II.", 2, 48, 0},
    {"LowerLetterWithParenthesis", "lo-numbered-nested.rtf", "Inorgánicos", F::ListLowerAlpha, true, "b)", 2, 96, 0},
    {"LowerRoman", "lo-numbered-nested.rtf", "Cítrico", F::ListLowerRoman, true, "ii.", 2, 144, 0},
    {"SecondListUpperLetter", "lo-numbered-nested.rtf", "Fuentes", F::ListUpperAlpha, true, "B.", 2, 48, 0},
    {"NumberOfTheLevelAboveAsPrefix", "abw-numbered.rtf", "Por fórmula", F::ListDecimal, true, "2.2.", 2, 96, 0},
    {"ItemsAcrossANestedListStayInOne", "abw-numbered.rtf", "Leer la descripción", F::ListDecimal, true, "3.", 3, 48, 0},
    {"HeadingNumberedByItsOutline", "lo-headings.rtf", "Términos", F::ListDecimal, true, "1.2.", 2, 48, 0},
    {"HeadingWithoutNumberStartsAtTheMargin", "lo-headings-plain.rtf", "Alcance", NOT_LISTED, false, "", 0, 48, -48},
    {"OldFormBullets", "hand-pn-lists.rtf", "Uva", F::ListDisc, true, "", 3, 48, 0},
    {"OldFormDecimal", "hand-pn-lists.rtf", "Leer la descripción", F::ListDecimal, true, "3.", 3, 48, 0},
    {"OldFormLetters", "hand-pn-lists.rtf", "Fuentes", F::ListLowerAlpha, true, "b)", 2, 48, 0},
    {"OldFormRomanFromFour", "hand-pn-lists.rtf", "Riesgos", F::ListUpperRoman, false, "V.", 2, 48, -24},
    {"WordPadEngineFirstLineRightOfTheOthers", "wine-pn-lists.rtf", "Pera", F::ListDisc, true, "", 3, 96, 0},
    {"WordPadEngineRomanFromFour", "wine-pn-lists.rtf", "Riesgos", F::ListUpperRoman, false, "V.", 2, 24, 24},
    {"WingdingsSquare", "hand-symbol-bullets.rtf", "Cuadrado", F::ListSquare, true, "", 1, 48, 0},
    {"ArrowheadQtHasNoStyleFor", "hand-symbol-bullets.rtf", "Punta de flecha", F::ListDisc, false, "➢", 1, 96, -24},
    {"PrivateUseBulletFromItsLevel", "hand-symbol-bullets.rtf", "Código privado sin fuente de símbolos", F::ListDisc, true, "", 2, 48, 0},
    {"TypedMarkersAreText", "pandoc-lists.rtf", "Manzana", NOT_LISTED, false, "•", 0, 24, -24},
};

INSTANTIATE_TEST_SUITE_P(Writers, ListItems, testing::ValuesIn(ITEM_CASES), [](const auto &info) { return info.param.name; });

TEST(ListItemsApart, ItemsSeparatedByAParagraphContinueOneList)
{
    const std::string rtf = "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}\\li720\\fi-360}\\listid1}}"
                            "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
                            "\\ls1\\li720\\fi-360 uno\\par\\pard medio\\par\\ls1\\li720\\fi-360 dos\\par}";
    QTextDocument document;
    ASSERT_TRUE(rtfqt::readRtfInto(&document, QByteArrayView(rtf.data(), static_cast<qsizetype>(rtf.size()))));
    const QTextBlock first = blockOf(document, QStringLiteral("uno"));
    const QTextBlock between = blockOf(document, QStringLiteral("medio"));
    const QTextBlock second = blockOf(document, QStringLiteral("dos"));
    ASSERT_NE(first.textList(), nullptr);
    EXPECT_EQ(between.textList(), nullptr);
    EXPECT_EQ(second.textList(), first.textList());
    EXPECT_EQ(first.textList()->itemText(second), QStringLiteral("2."));
}

// A note's blocks are in a document of their own until the body ends: an item there, or one ended
// there that began in the body, never joins a list of the body, whose QTextList takes no block of
// another document.
TEST(ListItemsApart, ItemsOfNotesStayInTheirOwnLists)
{
    const std::string lists = "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}\\li720\\fi-360}\\listid1}}"
                              "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}";
    const struct {
        const char *name;
        std::string rtf;
    } cases[] = {
        {"note inherits the body's list", lists + "\\ls1 uno\\par{\\footnote nota\\par}dos\\par}"},
        {"note opens inside a body item", lists + "\\ls1 uno{\\footnote\\pard nota\\par}\\par dos\\par}"},
        {"two notes in one list", lists + "\\ls1 uno{\\footnote\\ls1 nota\\par}{\\footnote\\ls1 dos\\par}\\par}"},
        {"note left unclosed", lists + "\\ls1 uno\\par{\\footnote\\ls1 nota\\par dos"},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        QTextDocument document;
        rtfqt::readRtfInto(&document, QByteArrayView(row.rtf.data(), static_cast<qsizetype>(row.rtf.size())));
        for (const QString &text : {QStringLiteral("uno"), QStringLiteral("nota"), QStringLiteral("dos")})
            EXPECT_TRUE(blockOf(document, text).isValid()) << text.toStdString();
        const QTextBlock first = blockOf(document, QStringLiteral("uno"));
        ASSERT_NE(first.textList(), nullptr);
        EXPECT_NE(blockOf(document, QStringLiteral("nota")).textList(), first.textList());
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            if (block.textList()) {
                EXPECT_EQ(block.textList()->document(), &document);
            }
        }
    }
}

// Two cells merged into one hold one paragraph: an empty item ended by the first cell's end goes
// on in the second and ends again there, and Qt deletes the list its block leaves for a moment.
TEST(ListItemsApart, ItemEndedAgainInAMergedCellIsStillListed)
{
    const std::string rtf = "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}\\listid1}}"
                            "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
                            "\\trowd\\cellx1000\\clmrg\\cellx2000\\intbl\\ls1\\cell uno\\par\\cell\\row}";
    QTextDocument document;
    ASSERT_TRUE(rtfqt::readRtfInto(&document, QByteArrayView(rtf.data(), static_cast<qsizetype>(rtf.size()))));
    const QTextBlock item = blockOf(document, QStringLiteral("uno"));
    ASSERT_TRUE(item.isValid());
    ASSERT_NE(item.textList(), nullptr);
    EXPECT_EQ(item.textList()->itemNumber(item), 0);
}

// Bad references build what can be built and never crash.
TEST(ListItemsApart, BadReferencesStillBuildTheText)
{
    const std::string cases[] = {
        "{\\rtf1{\\listtext 3.\\tab}\\ls9 uno\\par\\ls9\\ilvl99 dos\\par}",
        "{\\rtf1{\\*\\listtable{\\list\\listid5}}{\\*\\listoverridetable{\\listoverride\\listid5\\ls1}}\\ls1\\ilvl4 uno\\par}",
        "{\\rtf1{\\*\\listtable{\\list{\\listlevel{\\leveltext\\'09\\'00\\'05;}}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\ls1 uno\\par}",
        "{\\rtf1\\trowd\\cellx1000{\\listtext -\\tab}\\intbl\\ls1 uno\\cell\\row}",
    };
    for (const std::string &rtf : cases) {
        SCOPED_TRACE(rtf);
        QTextDocument document;
        EXPECT_TRUE(rtfqt::readRtfInto(&document, QByteArrayView(rtf.data(), static_cast<qsizetype>(rtf.size()))));
        EXPECT_TRUE(document.toPlainText().contains(QStringLiteral("uno")));
    }
}

} // namespace
