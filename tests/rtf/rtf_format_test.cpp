// Paragraph and character formatting in the built QTextDocument: line spacing, tab stops and shading
// of blocks, capitals, raised text, underline styles and backgrounds of runs, checked on the writers'
// documents (tests/data/rtf/writers) and on small hand-written ones. Runs on the offscreen platform.
#include "rtfdocument.h"
#include "rtfplaintext.h"

#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextOption>
#include <QTextTable>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// `source` is a file of the writers' folder, or a document of its own when it starts with "{\rtf".
QByteArray documentBytes(const std::string &source)
{
    // The same field serves both kinds of case because a file name of the writers' folder doesn't
    // begin with "{\rtf"; the doubled backslash is a single one in the text.
    if (source.starts_with("{\\rtf"))
        return QByteArray::fromStdString(source);
    QFile file(QStringLiteral(RTF_WRITERS "/") + QString::fromStdString(source));
    // A file that can't be opened gives an empty array rather than an error. Formatting::SetUp
    // turns that into a failure that names the source.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// QColor::name() writes "#rrggbb" in lower case and leaves out alpha, so expected strings must use
// lower-case hex digits.
QString colorName(const QBrush &brush)
{
    return brush.color().name();
}

// What a block's format says of line spacing, shading and tab stops, e.g. "line exact 24px,
// shaded #ffcc99, tabs center@288 right@576"; empty when it says none of it.
std::string describeBlock(const QTextBlockFormat &format)
{
    // The order here is fixed: line spacing, shading, tabs. Expected strings are compared whole,
    // so they must follow it, and a property nobody expected fails the case too.
    QStringList parts;
    // Asking for the property, not its value, keeps "never set" apart from single height, which is
    // the type's default value 0. A block set to single height on purpose would read "line type
    // 0".
    if (format.hasProperty(QTextFormat::LineHeightType)) {
        // The unit depends on the type: per cent for a proportional height, pixels for a fixed or
        // minimum one. So \sl-300 comes out as 300 / 15 = "line exact 20px".
        const qreal height = format.lineHeight();
        switch (format.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            parts << QStringLiteral("line %1%").arg(height);
            break;
        case QTextBlockFormat::FixedHeight:
            parts << QStringLiteral("line exact %1px").arg(height);
            break;
        case QTextBlockFormat::MinimumHeight:
            parts << QStringLiteral("line at least %1px").arg(height);
            break;
        default:
            parts << QStringLiteral("line type %1").arg(format.lineHeightType());
            break;
        }
    }
    // Without this test an unshaded block would read "shaded #000000", since the colour of a
    // default brush is black.
    if (format.hasProperty(QTextFormat::BackgroundBrush))
        parts << QStringLiteral("shaded ") + colorName(format.background());
    QStringList tabs;
    // Tabs are listed as the format stores them, with no sorting here, so a case can check the
    // order in which the reader put them.
    for (const QTextOption::Tab &tab : format.tabPositions()) {
        // Indexed by QTextOption::TabType, so the order must stay Qt's: left 0, right 1, centre 2,
        // delimiter 3.
        static const char *const TYPES[] = {"left", "right", "center", "decimal"};
        QString type = QString::fromLatin1(TYPES[tab.type]);
        // The delimiter goes straight after the type, so a tab aligning on a full stop at 288 px
        // reads "decimal.@288".
        if (tab.type == QTextOption::DelimiterTab)
            type += tab.delimiter;
        tabs << type + '@' + QString::number(tab.position);
    }
    if (!tabs.isEmpty())
        parts << QStringLiteral("tabs ") + tabs.join(' ');
    return parts.join(QStringLiteral(", ")).toStdString();
}

// What a run's format says of capitals, raise, underline and background, e.g. "small caps",
// "underline wave #ff0000"; empty when it says none of it.
std::string describeRun(const QTextCharFormat &format)
{
    QStringList parts;
    if (format.fontCapitalization() == QFont::AllUppercase)
        parts << QStringLiteral("caps");
    if (format.fontCapitalization() == QFont::SmallCaps)
        parts << QStringLiteral("small caps");
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        parts << QStringLiteral("superscript");
    if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        parts << QStringLiteral("subscript");
    if (format.baselineOffset() > 0)
        parts << QStringLiteral("raised %1%").arg(format.baselineOffset(), 0, 'f', 1);
    if (format.baselineOffset() < 0)
        parts << QStringLiteral("lowered %1%").arg(-format.baselineOffset(), 0, 'f', 1);
    if (format.underlineStyle() != QTextCharFormat::NoUnderline) {
        // Indexed by QTextCharFormat::UnderlineStyle, so the order must stay Qt's. "none" only
        // holds place 0, because the condition above keeps that style out.
        static const char *const STYLES[] = {"none", "single", "dash", "dot", "dashdot", "dashdotdot", "wave", "spellcheck"};
        QString underline = QStringLiteral("underline ") + QString::fromLatin1(STYLES[format.underlineStyle()]);
        // The colour is told only along with a line. A run with an underline colour but no
        // underline adds nothing to the description.
        if (format.hasProperty(QTextFormat::TextUnderlineColor))
            underline += ' ' + format.underlineColor().name();
        parts << underline;
    }
    if (format.hasProperty(QTextFormat::BackgroundBrush))
        parts << QStringLiteral("background ") + colorName(format.background());
    return parts.join(QStringLiteral(", ")).toStdString();
}

// One row type serves both suites; the suite decides whether `text` is looked up as the start of a
// block or as a run, and which describe function `expected` is compared with.
struct FormatCase {
    std::string name;
    std::string source;     // a writers' file or a document
    std::string text;       // the block that starts with it, the run that is it (or holds it)
    std::string expected;   // describeBlock() or describeRun()
};

// GoogleTest finds this by the argument's namespace and prints the case name in its messages
// instead of a dump of the struct's bytes.
void PrintTo(const FormatCase &row, std::ostream *out)
{
    *out << row.name;
}

class Formatting : public testing::TestWithParam<FormatCase> {
protected:
    void SetUp() override
    {
        const QByteArray bytes = documentBytes(GetParam().source);
        ASSERT_FALSE(bytes.isEmpty()) << GetParam().source;
        QString error;
        ASSERT_TRUE(rtfqt::readRtfInto(&document, bytes, &error)) << error.toStdString();
    }

    // Every block of the document, those in table cells too.
    QTextBlock blockStartingWith(const QString &text) const
    {
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            if (block.text().startsWith(text))
                return block;
        }
        // An invalid block tells the caller that nothing matched; when several blocks match, the
        // first in document order wins.
        return {};
    }

    // The fragment that is `text`, or else the first that holds it.
    bool findRun(const QString &text, QTextCharFormat &format) const
    {
        // A run equal to `text` wins even when it comes after one that merely holds it, so the
        // search goes on after a partial match. Looking for " " needs this: almost any earlier run
        // of several words holds a space, but the case means the run that is just the space.
        bool found = false;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.text() == text) {
                    format = fragment.charFormat();
                    return true;
                }
                // Only the first holder is kept; later ones don't replace it. When nothing
                // matches, `format` is left as the caller passed it.
                if (!found && fragment.text().contains(text)) {
                    format = fragment.charFormat();
                    found = true;
                }
            }
        }
        return found;
    }

    QTextDocument document;
};

using BlockFormatting = Formatting;
using RunFormatting = Formatting;

TEST_P(BlockFormatting, BlockHasTheDocumentsSpacingShadingAndTabs)
{
    const QTextBlock block = blockStartingWith(QString::fromStdString(GetParam().text));
    // This has to stop the test: an invalid block has an empty format, which is described as ""
    // and would pass the cases that expect no formatting.
    ASSERT_TRUE(block.isValid()) << GetParam().text;
    EXPECT_EQ(describeBlock(block.blockFormat()), GetParam().expected);
}

TEST_P(RunFormatting, RunHasTheDocumentsLook)
{
    QTextCharFormat format;
    // The same holds here, since an untouched format also reads as "" and would satisfy the cases
    // that expect a plain run.
    ASSERT_TRUE(findRun(QString::fromStdString(GetParam().text), format)) << GetParam().text;
    EXPECT_EQ(describeRun(format), GetParam().expected);
}

// Twips are pixels at 15 to one: 9360 twips are 624 px.
const FormatCase BLOCK_CASES[] = {
    {"ExactSpacing18pt", "lo-line-spacing.rtf", "Exacto 18 pt", "line exact 24px"},
    {"AtLeastSpacing24pt", "lo-line-spacing.rtf", "Al menos 24 pt", "line at least 32px"},
    {"MultipleSpacing150Percent", "lo-line-spacing.rtf", "Proporcional 150", "line 150%"},
    {"MultipleSpacingDouble", "lo-line-spacing.rtf", "Doble", "line 200%"},
    {"NegativeMultipleIsSingle", "wine-pn-lists.rtf", "Frutas", "line 100%"},
    {"CentreAndRightTabs", "lo-tabs.rtf", "Izquierda", "tabs center@288 right@576"},
    {"DecimalTab", "lo-tabs.rtf", "Total", "tabs decimal.@288"},
    {"RightTabKeepsItsPlaceWithoutItsDotLeader", "lo-tabs.rtf", "Cap\u00edtulo uno", "tabs right@576"},
    {"LeftAndRightTabsWithLineLeaders", "lo-tabs.rtf", "Firma", "tabs left@192 right@576"},
    {"ShadedParagraph", "lo-para-shading.rtf", "P\u00e1rrafo con fondo", "shaded #ffcc99"},
    {"UnshadedParagraphBeforeIt", "lo-para-shading.rtf", "P\u00e1rrafo normal", ""},
    {"BorderIsNotDrawn", "lo-para-border.rtf", "P\u00e1rrafo con borde", ""},
    {"PatternBlendedOverBackground",
     "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\cbpat2\\cfpat1\\shading2500 a\\par}", "a",
     "shaded #3f00bf"},
    {"ShadingAloneIsGrey", "{\\rtf1\\shading5000 a\\par}", "a", "shaded #7f7f7f"},
    {"AutoBackgroundIsNone", "{\\rtf1{\\colortbl;}\\cbpat0 a\\par}", "a", ""},
    {"TabsInPositionOrderAndNoBarTab", "{\\rtf1\\tx3000\\tb750\\tqc\\tx1500 a\\par}", "a", "tabs center@100 left@200"},
    {"SpacingAndTabsGoOnToTheNextParagraph", "{\\rtf1\\tx1500\\sl-300 a\\par b\\par\\pard c\\par}", "b",
     "line exact 20px, tabs left@100"},
    {"PardEndsSpacingAndTabs", "{\\rtf1\\tx1500\\sl-300 a\\par b\\par\\pard c\\par}", "c", ""},
    {"TabsFromTheFirstLinesIndent", "{\\rtf1\\li1440\\fi-720\\tx720\\tx2880 a\\tab b\\par}", "a", "tabs left@144"},
    {"TabsOfATableCell", "{\\rtf1\\trowd\\cellx3000\\intbl\\tqr\\tx1500 a\\tab b\\cell\\row}", "a", "tabs right@100"},
    {"TabsOfALastParagraphWithoutPar", "{\\rtf1\\tqdec\\tx750 a}", "a", "tabs decimal.@50"},
};
// Some of the sums: \shading2500 is 25% red over blue, so red is 64 (40) and blue 191 (bf);
// \shading5000 alone is half black on white, 128 (80). With \li1440\fi-720 the first line starts
// at 720 twips, so \tx2880 lies (2880 - 720) / 15 = 144 px from it, and \tx720 falls on the start
// itself and is not listed.
INSTANTIATE_TEST_SUITE_P(Cases, BlockFormatting, testing::ValuesIn(BLOCK_CASES),
                         [](const auto &info) { return info.param.name; });

// \up8 and \dn8 at 12 points move the text by a third of its size.
const FormatCase RUN_CASES[] = {
    {"Capitals", "lo-caps.rtf", "may\u00fasculas aqu\u00ed", "caps"},
    {"SmallCapitals", "lo-caps.rtf", "Versalitas Aqu\u00ed", "small caps"},
    {"CapitalsEndWithTheirGroup", "lo-caps.rtf", ", normal.", ""},
    {"CapitalsWinOverSmallCapitals", "{\\rtf1\\caps\\scaps a}", "a", "caps"},
    {"Raised", "lo-raised.rtf", "elevado", "raised 33.3%"},
    {"Lowered", "lo-raised.rtf", "bajado", "lowered 33.3%"},
    {"SuperscriptStaysSuperscript", "lo-raised.rtf", "2", "superscript"},
    {"RaiseIsShareOfTheRunsSize", "{\\rtf1\\fs48\\up6 a}", "a", "raised 12.5%"},
    {"SingleUnderline", "lo-underline.rtf", "subrayado simple", "underline single"},
    {"DoubleUnderlineKeepsQtsSingleLineThePainterDoubles", "lo-underline.rtf", "subrayado doble", "underline single"},
    {"DottedUnderline", "lo-underline.rtf", "subrayado punteado", "underline dot"},
    {"DashedUnderline", "lo-underline.rtf", "subrayado de guiones", "underline dash"},
    {"WaveUnderline", "lo-underline.rtf", "subrayado ondulado", "underline wave"},
    {"ThickUnderlineKeepsQtsSingleLineThePainterThickens", "lo-underline.rtf", "subrayado grueso", "underline single"},
    {"WordsOnlyUnderlinesTheWords", "lo-underline.rtf", "palabras", "underline single"},
    {"WordsOnlyLeavesTheSpaces", "lo-underline.rtf", " ", ""},
    {"UnderlineColour", "lo-underline.rtf", "subrayado rojo", "underline single #ff0000"},
    {"DashDotAndWaveInColour",
     "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}{\\uldashd a}{\\uldashdd b}{\\ulwave\\ulc1 c}{\\ulc1 d}}", "c",
     "underline wave #ff0000"},
    {"DashDotDot", "{\\rtf1{\\uldashd a}{\\uldashdd b}}", "b", "underline dashdotdot"},
    {"UnderlineColourAloneDrawsNoLine", "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}x{\\ulc1 d}}", "xd", ""},
    {"HighlightIsABackground", "hand-highlight.rtf", "resaltado en amarillo", "background #ffff00"},
    {"CharacterShadingIsABackground", "hand-highlight.rtf", "sombreado en verde", "background #00ff00"},
    {"CbShowsNoBackgroundAsInWordAndLibreOffice", "hand-highlight.rtf", "con fondo cian", ""},
    {"LibreOfficeCharacterShading", "lo-highlight.rtf", "fondo amarillo", "background #ffff00"},
};
INSTANTIATE_TEST_SUITE_P(Cases, RunFormatting, testing::ValuesIn(RUN_CASES),
                         [](const auto &info) { return info.param.name; });

// One shading, written for a paragraph and for a table cell, gives both the same colour: LibreOffice's
// for a cell. The colour table: 1 white, 2 #fa0d8c, 3 #0a64c8, 4 red, 5 blue.
struct ShadingCase {
    std::string name;
    int shading;      // \shading, \clshdng
    int pattern;      // \cfpat, \clcfpat; 0: not written
    int background;   // \cbpat, \clcbpat; 0: not written
    QString expected; // the colour's name; empty: no background
};

void PrintTo(const ShadingCase &row, std::ostream *out)
{
    *out << row.name;
}

class Shading : public testing::TestWithParam<ShadingCase> {
protected:
    // Reads a document of `body` in the colour table above.
    void read(const std::string &body)
    {
        const std::string rtf = "{\\rtf1{\\colortbl;\\red255\\green255\\blue255;\\red250\\green13\\blue140;"
                                "\\red10\\green100\\blue200;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                                + body + "}";
        document.clear();
        rtfqt::readRtfInto(&document, QByteArray::fromStdString(rtf));
    }

    static QString backgroundName(const QTextFormat &format)
    {
        return format.hasProperty(QTextFormat::BackgroundBrush) ? colorName(format.background()) : QString();
    }

    // The background of the first cell of the document's first table.
    QString cellBackground() const
    {
        const QList<QTextFrame *> frames = document.rootFrame()->childFrames();
        const auto *table = frames.isEmpty() ? nullptr : qobject_cast<const QTextTable *>(frames.first());
        return table ? backgroundName(table->cellAt(0, 0).format()) : QStringLiteral("no table");
    }

    // The words for `row`'s shading with the given names (\shading, \cfpat, \cbpat or their cell forms).
    static std::string words(const ShadingCase &row, const char *shading, const char *pattern, const char *background)
    {
        std::string out;
        if (row.pattern)
            out += std::string("\\") + pattern + std::to_string(row.pattern);
        if (row.background)
            out += std::string("\\") + background + std::to_string(row.background);
        if (row.shading)
            out += std::string("\\") + shading + std::to_string(row.shading);
        return out;
    }

    QTextDocument document;
};

TEST_P(Shading, IsOneColourForParagraphsAndCells)
{
    const ShadingCase &row = GetParam();
    read(words(row, "shading", "cfpat", "cbpat") + " a\\par");
    EXPECT_EQ(backgroundName(document.firstBlock().blockFormat()), row.expected) << "paragraph";
    read("\\trowd" + words(row, "clshdng", "clcfpat", "clcbpat") + "\\cellx2000\\intbl a\\cell\\row");
    EXPECT_EQ(cellBackground(), row.expected) << "cell";
}

// LibreOffice rounds each channel down: half of black over white is #7f7f7f.
const ShadingCase SHADING_CASES[] = {
    {"HalfOfBlackOverNothingIsGrey", 5000, 0, 0, "#7f7f7f"},
    {"FivePercentOverWhite", 500, 0, 1, "#f2f2f2"},
    {"TenPercentOverPink", 1000, 0, 2, "#e10b7e"},
    {"ThreeQuartersOverBlue", 7500, 0, 3, "#021932"},
    {"PatternColourOverBackground", 2500, 4, 5, "#3f00bf"},
    {"WholeShadingIsThePatternColour", 10000, 4, 5, "#ff0000"},
    {"BackgroundAloneWithoutShading", 0, 4, 2, "#fa0d8c"},
    {"NothingSetIsNoBackground", 0, 4, 0, ""},
};
INSTANTIATE_TEST_SUITE_P(Cases, Shading, testing::ValuesIn(SHADING_CASES),
                         [](const auto &info) { return info.param.name; });

// The plain text of these documents is LibreOffice's text export of them, word for word: capitals
// are shown, not written, and tab stops leave the tab characters as they are.
class PlainText : public testing::TestWithParam<const char *> {};

// This goes through rtf::toPlainText alone, with no QTextDocument built, so it checks that
// formatting words don't leak into the text or swallow any of it.
TEST_P(PlainText, IsLibreOfficesTextExport)
{
    const std::string name = GetParam();
    const QByteArray rtf = documentBytes(name + ".rtf");
    QFile reference(QStringLiteral(RTF_WRITERS "/ref/") + QString::fromStdString(name) + QStringLiteral(".txt"));
    ASSERT_TRUE(reference.open(QIODevice::ReadOnly));
    // The file is opened without QIODevice::Text, so line ends stay as stored and the comparison
    // is byte for byte.
    std::string expected = reference.readAll().toStdString();
    const std::string bom = "\xEF\xBB\xBF";
    // A UTF-8 byte order mark at the start of an export is not part of the text, so it is dropped
    // before comparing; a file without one is used as it is.
    if (expected.starts_with(bom))
        expected.erase(0, bom.size());
    EXPECT_EQ(rtf::toPlainText(rtf.toStdString()), expected);
}

// Each value is a base name: the test adds ".rtf" for the document and ".txt" under ref/ for the
// export, so a new entry needs both files.
INSTANTIATE_TEST_SUITE_P(Writers, PlainText,
                         testing::Values("lo-caps", "lo-tabs", "lo-line-spacing", "lo-para-shading", "lo-para-border",
                                         "lo-raised", "lo-underline", "hand-highlight"),
                         [](const auto &info) {
                             std::string name = info.param;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "lo-line-spacing" is listed as "lo_line_spacing".
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
