// Tests of tables: the writers' table documents built into a QTextDocument (sizes, column widths,
// borders, shading, merged and nested cells, vertical alignment), their plain text word for word
// beside LibreOffice's text export, and broken tables that must still show all their text.
#include "rtfdocument.h"
#include "rtfplaintext.h"

#include <QFile>
#include <QTextBlock>
#include <QTextList>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives the same empty array as an empty file. The parametrised tests
// therefore assert on isEmpty() first, so that a missing document fails there and not in a later
// comparison.
QByteArray readWriterFile(const std::string &name)
{
    // QStringLiteral needs a literal, so RTF_WRITERS must expand to a quoted string.
    QFile file(QStringLiteral(RTF_WRITERS) + "/" + QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The tables of a frame, in order, not those inside them.
std::vector<QTextTable *> tablesIn(QTextFrame *frame)
{
    std::vector<QTextTable *> out;
    // childFrames() lists direct children only, which is what keeps nested tables out. The cast
    // gives null for a frame that is not a table, and such a frame is skipped.
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child))
            out.push_back(table);
    }
    return out;
}

// Selects from the cell's first position to its last and reads the selection back. Qt marks
// paragraph breaks in selectedText() with U+2029; they become '\n' so that an expected text can be
// an ordinary string.
QString cellText(const QTextTableCell &cell)
{
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText().replace(QChar::ParagraphSeparator, '\n');
}

// The facts a case can ask of one table, each as a short string.
enum class Fact { Size, Widths, Span, Text, Background, Borders, Alignment, Tables, Placement };

std::string fact(QTextTable *table, Fact what, int row, int column)
{
    const QTextTableCell cell = row >= 0 ? table->cellAt(row, column) : QTextTableCell();
    if (row >= 0 && !cell.isValid())
        return "no cell";
    const QTextTableCellFormat format = cell.isValid() ? cell.format().toTableCellFormat() : QTextTableCellFormat();
    switch (what) {
    case Fact::Size:
        return std::to_string(table->columns()) + "x" + std::to_string(table->rows());
    case Fact::Widths: {
        // Each column's width over the narrowest one's, to a tenth, e.g. "1:2:1" or "1:1.5".
        std::vector<qreal> widths;
        for (const QTextLength &length : table->format().columnWidthConstraints()) {
            if (length.type() != QTextLength::FixedLength)
                return "not fixed";
            widths.push_back(length.rawValue());
        }
        if (widths.empty())
            return "none";
        const qreal narrowest = *std::min_element(widths.begin(), widths.end());
        std::string out;
        for (qreal w : widths) {
            const long tenths = std::lround(10 * w / narrowest);
            out += (out.empty() ? "" : ":") + std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
        }
        return out;
    }
    case Fact::Span:
        return std::to_string(cell.columnSpan()) + "x" + std::to_string(cell.rowSpan());
    case Fact::Text:
        return cellText(cell).toStdString();
    case Fact::Background:
        return format.background().style() == Qt::NoBrush ? "none" : format.background().color().name().toStdString();
    case Fact::Borders: {
        // The sides drawn, "tlbr" in that order, '-' for a side without a border.
        std::string out;
        const qreal widths[] = {format.topBorder(), format.leftBorder(), format.bottomBorder(), format.rightBorder()};
        const QTextFrameFormat::BorderStyle styles[] = {format.topBorderStyle(), format.leftBorderStyle(), format.bottomBorderStyle(),
                                                        format.rightBorderStyle()};
        for (int i = 0; i < 4; ++i)
            out += widths[i] > 0 && styles[i] != QTextFrameFormat::BorderStyle_None ? "tlbr"[i] : '-';
        return out + (table->format().border() > 0 ? " and a table border" : "");
    }
    case Fact::Alignment:
        switch (format.verticalAlignment()) {
        case QTextCharFormat::AlignMiddle:
            return "middle";
        case QTextCharFormat::AlignBottom:
            return "bottom";
        default:
            return "top";
        }
    case Fact::Placement: {
        // Where the table stands: "center", "right" or "left", and a left one's margin in pixels.
        const QTextTableFormat tableFormat = table->format();
        const Qt::Alignment horizontal = tableFormat.alignment() & Qt::AlignHorizontal_Mask;
        std::string placed = horizontal == Qt::AlignHCenter ? "center" : horizontal == Qt::AlignRight ? "right" : "left";
        if (tableFormat.leftMargin() > 0)
            placed += ", margin " + std::to_string(std::lround(tableFormat.leftMargin()));
        return placed;
    }
    case Fact::Tables: {
        // The tables inside the cell, by size.
        std::string out;
        for (QTextFrame *child : table->childFrames()) {
            auto *inner = qobject_cast<QTextTable *>(child);
            if (inner && table->cellAt(inner->firstPosition()).row() == row && table->cellAt(inner->firstPosition()).column() == column)
                out += (out.empty() ? "" : " ") + fact(inner, Fact::Size, -1, -1);
        }
        return out.empty() ? "none" : out;
    }
    }
    return {};
}

struct TableCase {
    std::string name;
    std::string file;         // in tests/data/rtf/writers, or a document of its own when it starts with "{\\rtf"
    int nestedIn[2];          // {-1, -1}: the body's first table; else the first table inside that cell of it
    Fact what;
    int row;
    int column;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// TableCase. Failures then show the case's name.
void PrintTo(const TableCase &row, std::ostream *out)
{
    *out << row.name;
}

class WriterTables : public testing::TestWithParam<TableCase> {};

TEST_P(WriterTables, BuildAsTheDocumentSays)
{
    const TableCase &c = GetParam();
    const QByteArray bytes = c.file.starts_with("{\\rtf") ? QByteArray::fromStdString(c.file) : readWriterFile(c.file);
    ASSERT_FALSE(bytes.isEmpty()) << c.file;
    QTextDocument document;
    QString error;
    ASSERT_TRUE(rtfqt::readRtfInto(&document, bytes, &error)) << error.toStdString();
    const std::vector<QTextTable *> tables = tablesIn(document.rootFrame());
    ASSERT_EQ(tables.size(), 1u);
    QTextTable *table = tables.front();
    if (c.nestedIn[0] >= 0) {
        const QTextTableCell outer = table->cellAt(c.nestedIn[0], c.nestedIn[1]);
        QTextTable *inner = nullptr;
        for (QTextFrame *child : table->childFrames()) {
            auto *candidate = qobject_cast<QTextTable *>(child);
            if (candidate && table->cellAt(candidate->firstPosition()) == outer) {
                inner = candidate;
                break;
            }
        }
        ASSERT_NE(inner, nullptr) << "no table inside the cell";
        table = inner;
    }
    EXPECT_EQ(fact(table, c.what, c.row, c.column), c.expected);
}

// Tables whose later rows add a column beside cells that span rows.
// A cell of the first column merged down two rows, then a row with a second column.
const std::string SPAN_THEN_COLUMN_AFTER = "{\\rtf1\\trowd\\clvmgf\\cellx1000\\intbl a\\cell\\row\\trowd\\clvmrg\\cellx1000\\intbl b\\cell\\row"
                                           "\\trowd\\cellx1000\\cellx2000\\intbl c\\cell d\\cell\\row}";
// The same, the new column on the left (a row that starts further left).
const std::string SPAN_THEN_COLUMN_BEFORE = "{\\rtf1\\trowd\\clvmgf\\cellx1000\\intbl a\\cell\\row\\trowd\\clvmrg\\cellx1000\\intbl b\\cell\\row"
                                            "\\trowd\\trleft-1000\\cellx0\\cellx1000\\intbl c\\cell d\\cell\\row}";
// Two cells merged down two rows, then a row that splits the first column.
const std::string SPANS_THEN_COLUMN_SPLIT = "{\\rtf1\\trowd\\clvmgf\\cellx1000\\clvmgf\\cellx2000\\intbl a\\cell b\\cell\\row"
                                            "\\trowd\\clvmrg\\cellx1000\\clvmrg\\cellx2000\\intbl c\\cell d\\cell\\row"
                                            "\\trowd\\cellx500\\cellx1000\\cellx2000\\intbl e\\cell f\\cell g\\cell\\row}";
// A cell of a one-column table merged down three rows, then a row with a second column.
const std::string CELL_DOWN_THREE_ROWS = "{\\rtf1\\trowd\\clvmgf\\cellx2000\\intbl a\\cell\\row\\trowd\\clvmrg\\cellx2000\\intbl b\\cell\\row"
                                         "\\trowd\\clvmrg\\cellx2000\\intbl c\\cell\\row\\trowd\\cellx2000\\cellx3000\\intbl d\\cell e\\cell\\row}";
// A cell as wide as two columns merged down three rows, then a row with a third column.
const std::string WIDE_CELL_DOWN_THREE_ROWS = "{\\rtf1\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row\\trowd\\clvmgf\\cellx2000\\intbl c\\cell\\row"
                                              "\\trowd\\clvmrg\\cellx2000\\intbl d\\cell\\row\\trowd\\clvmrg\\cellx2000\\intbl e\\cell\\row"
                                              "\\trowd\\cellx2000\\cellx3000\\intbl f\\cell g\\cell\\row}";

const TableCase TABLE_CASES[] = {
    {"WidthsTableIsThreeByTwo", "lo-table-widths.rtf", {-1, -1}, Fact::Size, -1, -1, "3x2"},
    {"WidthsFromCellxOneTwoOne", "lo-table-widths.rtf", {-1, -1}, Fact::Widths, -1, -1, "1:2:1"},
    {"WidthsTableHasNoBorders", "lo-table-widths.rtf", {-1, -1}, Fact::Borders, 1, 1, "----"},
    {"WidthsTextInItsCell", "lo-table-widths.rtf", {-1, -1}, Fact::Text, 1, 1, "Líquido incoloro"},
    {"BordersOnEverySideOfEveryCell", "lo-table-borders.rtf", {-1, -1}, Fact::Borders, 1, 0, "tlbr"},
    {"BordersTableOneToOne", "lo-table-borders.rtf", {-1, -1}, Fact::Widths, -1, -1, "1:1"},
    {"ShadingYellowCell", "lo-table-shading.rtf", {-1, -1}, Fact::Background, 0, 0, "#ffff00"},
    {"ShadingGreyCell", "lo-table-shading.rtf", {-1, -1}, Fact::Background, 1, 1, "#c0c0c0"},
    {"ShadingWhiteCellUnshaded", "lo-table-shading.rtf", {-1, -1}, Fact::Background, 0, 1, "none"},
    {"WideCellIsThreeByThree", "lo-table-hmerge.rtf", {-1, -1}, Fact::Size, -1, -1, "3x3"},
    {"WideCellSpansThreeColumns", "lo-table-hmerge.rtf", {-1, -1}, Fact::Span, 0, 0, "3x1"},
    {"WideCellHoldsTheTitle", "lo-table-hmerge.rtf", {-1, -1}, Fact::Text, 0, 0, "Título que ocupa tres columnas"},
    {"WideLastCellSpansTwo", "lo-table-hmerge.rtf", {-1, -1}, Fact::Span, 2, 1, "2x1"},
    {"WideLastCellText", "lo-table-hmerge.rtf", {-1, -1}, Fact::Text, 2, 1, "B3 y C3"},
    {"WideCellGridOneOneOne", "lo-table-hmerge.rtf", {-1, -1}, Fact::Widths, -1, -1, "1:1:1"},
    {"VerticalMergeSpansTwoRows", "lo-table-vmerge.rtf", {-1, -1}, Fact::Span, 0, 0, "1x2"},
    {"VerticalMergeText", "lo-table-vmerge.rtf", {-1, -1}, Fact::Text, 0, 0, "Ocupa dos filas"},
    {"VerticalMergeNextCellInItsColumn", "lo-table-vmerge.rtf", {-1, -1}, Fact::Text, 1, 1, "B2"},
    {"VerticalMergeTableTwoByThree", "lo-table-vmerge.rtf", {-1, -1}, Fact::Size, -1, -1, "2x3"},
    {"ClmgfMergesTwoColumns", "hand-table-clmgf.rtf", {-1, -1}, Fact::Span, 0, 0, "2x1"},
    {"ClmgfMergedText", "hand-table-clmgf.rtf", {-1, -1}, Fact::Text, 0, 0, "A1 y B1"},
    {"ClmgfTextInTheRightColumn", "hand-table-clmgf.rtf", {-1, -1}, Fact::Text, 0, 2, "C1"},
    {"ClmgfNoExtraColumns", "hand-table-clmgf.rtf", {-1, -1}, Fact::Size, -1, -1, "3x2"},
    {"AlignTopCell", "lo-table-valign.rtf", {-1, -1}, Fact::Alignment, 0, 0, "top"},
    {"AlignMiddleCell", "lo-table-valign.rtf", {-1, -1}, Fact::Alignment, 0, 1, "middle"},
    {"AlignBottomCell", "lo-table-valign.rtf", {-1, -1}, Fact::Alignment, 0, 2, "bottom"},
    {"AbiWordWideFirstRow", "abw-table.rtf", {-1, -1}, Fact::Span, 0, 0, "3x1"},
    {"AbiWordVerticalMerge", "abw-table.rtf", {-1, -1}, Fact::Span, 1, 0, "1x2"},
    {"AbiWordNoExtraCells", "abw-table.rtf", {-1, -1}, Fact::Size, -1, -1, "3x3"},
    {"AbiWordEqualColumns", "abw-table.rtf", {-1, -1}, Fact::Widths, -1, -1, "1:1:1"},
    {"PandocWidthsOneThreeOne", "pandoc-table.rtf", {-1, -1}, Fact::Widths, -1, -1, "1:3:1"},
    {"PandocHeaderBottomBorderOnly", "pandoc-table.rtf", {-1, -1}, Fact::Borders, 0, 1, "--b-"},
    {"PandocBodyWithoutBorders", "pandoc-table.rtf", {-1, -1}, Fact::Borders, 1, 1, "----"},
    {"NestedOuterTwoToThree", "hand-nested-table.rtf", {-1, -1}, Fact::Widths, -1, -1, "1:1.5"},
    {"NestedOuterOneRow", "hand-nested-table.rtf", {-1, -1}, Fact::Size, -1, -1, "2x1"},
    {"NestedTableInTheSecondCell", "hand-nested-table.rtf", {-1, -1}, Fact::Tables, 0, 1, "2x2"},
    {"NestedNoTableInTheFirstCell", "hand-nested-table.rtf", {-1, -1}, Fact::Tables, 0, 0, "none"},
    {"NestedInnerWidths", "hand-nested-table.rtf", {0, 1}, Fact::Widths, -1, -1, "1:1"},
    {"NestedInnerLastCell", "hand-nested-table.rtf", {0, 1}, Fact::Text, 1, 1, "Interior 4"},
    {"NestedInnerBorders", "hand-nested-table.rtf", {0, 1}, Fact::Borders, 0, 0, "tlbr"},
    {"LibreOfficeNestedKeepsTheInnerTable", "lo-table-nested.rtf", {-1, -1}, Fact::Tables, 0, 1, "2x2"},
    {"LibreOfficeNestedInnerText", "lo-table-nested.rtf", {0, 1}, Fact::Text, 0, 0, "Interior 1"},
    {"LibreOfficeTableAtTheLeftMargin", "lo-table-borders.rtf", {-1, -1}, Fact::Placement, -1, -1, "left"},
    {"CentredRow", "{\\rtf1\\trowd\\trqc\\cellx2000\\intbl a\\cell\\row}", {-1, -1}, Fact::Placement, -1, -1, "center"},
    {"RightRow", "{\\rtf1\\trowd\\trqr\\cellx2000\\intbl a\\cell\\row}", {-1, -1}, Fact::Placement, -1, -1, "right"},
    {"LeftEdgeIsTheMargin", "{\\rtf1\\trowd\\trql\\trleft750\\cellx2000\\intbl a\\cell\\row}", {-1, -1}, Fact::Placement, -1, -1,
     "left, margin 50"},
    {"CentredRowHasNoMargin", "{\\rtf1\\trowd\\trqc\\trleft750\\cellx2000\\intbl a\\cell\\row}", {-1, -1}, Fact::Placement, -1, -1,
     "center"},
    // A column added beside cells that span rows. Qt's own column insertion put the new cells before
    // such a cell, which then moved into the new column, or past the end of a row, where its grid
    // wrote beyond its own array (found by the builder's fuzz target: a cell as wide as the table,
    // merged down three rows).
    {"ColumnAddedAfterACellSpanningRowsKeepsItFirst", SPAN_THEN_COLUMN_AFTER, {-1, -1}, Fact::Span, 0, 0, "1x2"},
    {"ColumnAddedAfterACellSpanningRowsKeepsItsText", SPAN_THEN_COLUMN_AFTER, {-1, -1}, Fact::Text, 0, 0, "a\nb"},
    {"ColumnAddedAfterACellSpanningRowsIsNew", SPAN_THEN_COLUMN_AFTER, {-1, -1}, Fact::Text, 0, 1, ""},
    {"ColumnAddedAfterACellSpanningRowsThenTheRow", SPAN_THEN_COLUMN_AFTER, {-1, -1}, Fact::Text, 2, 1, "d"},
    {"ColumnAddedBeforeACellSpanningRows", SPAN_THEN_COLUMN_BEFORE, {-1, -1}, Fact::Span, 0, 1, "1x2"},
    {"ColumnAddedBeforeACellSpanningRowsText", SPAN_THEN_COLUMN_BEFORE, {-1, -1}, Fact::Text, 2, 0, "c"},
    {"ColumnSplitUnderCellsSpanningRowsMergesTheHalves", SPANS_THEN_COLUMN_SPLIT, {-1, -1}, Fact::Span, 0, 0, "2x2"},
    {"ColumnSplitUnderCellsSpanningRowsKeepsTheNext", SPANS_THEN_COLUMN_SPLIT, {-1, -1}, Fact::Span, 0, 2, "1x2"},
    {"ColumnSplitUnderCellsSpanningRowsText", SPANS_THEN_COLUMN_SPLIT, {-1, -1}, Fact::Text, 0, 2, "b\nd"},
    {"ColumnSplitUnderCellsSpanningRowsNewRow", SPANS_THEN_COLUMN_SPLIT, {-1, -1}, Fact::Text, 2, 1, "f"},
    {"CellDownThreeRowsThenAColumnSize", CELL_DOWN_THREE_ROWS, {-1, -1}, Fact::Size, -1, -1, "2x4"},
    {"CellDownThreeRowsThenAColumnSpan", CELL_DOWN_THREE_ROWS, {-1, -1}, Fact::Span, 0, 0, "1x3"},
    {"CellDownThreeRowsThenAColumnLastRow", CELL_DOWN_THREE_ROWS, {-1, -1}, Fact::Text, 3, 1, "e"},
    {"WideCellDownThreeRowsThenAColumnSize", WIDE_CELL_DOWN_THREE_ROWS, {-1, -1}, Fact::Size, -1, -1, "3x5"},
    {"WideCellDownThreeRowsThenAColumnSpan", WIDE_CELL_DOWN_THREE_ROWS, {-1, -1}, Fact::Span, 1, 0, "2x3"},
    {"WideCellDownThreeRowsThenAColumnText", WIDE_CELL_DOWN_THREE_ROWS, {-1, -1}, Fact::Text, 1, 0, "c\nd\ne"},
    {"WideCellDownThreeRowsThenAColumnBeside", WIDE_CELL_DOWN_THREE_ROWS, {-1, -1}, Fact::Span, 1, 2, "1x1"},
    {"WideCellDownThreeRowsThenAColumnLastRow", WIDE_CELL_DOWN_THREE_ROWS, {-1, -1}, Fact::Text, 4, 2, "g"},
};
// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Writers, WriterTables, testing::ValuesIn(TABLE_CASES),
                         [](const testing::TestParamInfo<TableCase> &info) { return info.param.name; });

// ---- plain text beside LibreOffice's text export

std::vector<std::string> words(const std::string &text)
{
    // Extraction splits at any run of white space, so tabs between cells, line ends and repeated
    // spaces make no difference to the comparison; the words and their order do.
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

// The parameter is a base name that stands for two files: NAME.rtf and its reference,
// ref/NAME.txt.
class WriterTablesText : public testing::TestWithParam<std::string> {};

TEST_P(WriterTablesText, ReadsWordForWordAsLibreOffice)
{
    const QByteArray rtf = readWriterFile(GetParam() + ".rtf");
    QByteArray reference = readWriterFile("ref/" + GetParam() + ".txt");
    ASSERT_FALSE(rtf.isEmpty());
    ASSERT_FALSE(reference.isEmpty());
    // The UTF-8 byte order mark is not white space, so if left in place it would stick to the
    // first word and make it differ.
    if (reference.startsWith("\xEF\xBB\xBF"))
        reference.remove(0, 3);
    // The local variable rtf does not hide the namespace here, because a name before :: is looked
    // up among namespaces and types only. The view borrows the array's bytes, so the array has to
    // outlive the call.
    const std::string text = rtf::toPlainText(std::string_view(rtf.data(), static_cast<std::size_t>(rtf.size())));
    EXPECT_EQ(words(text), words(reference.toStdString())) << text;
}

INSTANTIATE_TEST_SUITE_P(Writers, WriterTablesText,
                         testing::Values("lo-table-widths", "lo-table-borders", "lo-table-shading", "lo-table-hmerge", "lo-table-vmerge",
                                         "lo-table-valign", "abw-table", "pandoc-table", "hand-nested-table", "hand-table-clmgf"),
                         [](const testing::TestParamInfo<std::string> &info) {
                             // GoogleTest does not accept '-' in a test name: "lo-table-widths" is
                             // run as "lo_table_widths".
                             std::string name = info.param;
                             for (char &c : name)
                                 c = c == '-' ? '_' : c;
                             return name;
                         });

// The whole string is compared here, not just its words, so the separators are checked too: a tab
// between cells, a line end after each row, and the inner table starting on a line of its own.
TEST(WriterTablesText, LibreOfficeNestedTableLosesNothing)
{
    // LibreOffice itself shows only the first line of this one; every word is in the file.
    const QByteArray rtf = readWriterFile("lo-table-nested.rtf");
    const std::string text = rtf::toPlainText(std::string_view(rtf.data(), static_cast<std::size_t>(rtf.size())));
    EXPECT_EQ(text, "Tabla anidada:\nExterior izquierda\tExterior derecha:\nInterior 1\tInterior 2\nInterior 3\tInterior 4\nFin.\n");
}

// ---- broken tables: all their text is shown, and nothing breaks

struct BrokenCase {
    std::string name;
    // A whole document with its own header and braces; one row leaves the closing brace out on
    // purpose.
    std::string rtf;
    std::vector<std::string> words;   // what the built document must show, in order
};

void PrintTo(const BrokenCase &row, std::ostream *out)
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

class BrokenTables : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenTables, ShowAllTheirText)
{
    QTextDocument document;
    const std::string &rtf = GetParam().rtf;
    rtfqt::readRtfInto(&document, QByteArrayView(rtf.data(), static_cast<qsizetype>(rtf.size())));
    const std::string shown = document.toPlainText().toStdString();
    std::vector<std::string> found = words(shown);
    EXPECT_EQ(found, GetParam().words) << shown;
    // Laying it out must not fail either.
    document.setTextWidth(600);
    EXPECT_GT(document.size().height(), 0);
}

const BrokenCase BROKEN_CASES[] = {
    {"MergedCellWithoutFirst", "{\\rtf1\\trowd\\clmrg\\cellx1000\\clmrg\\cellx2000\\intbl a\\cell b\\cell\\row fin\\par}", {"a", "b", "fin"}},
    {"VerticalMergeInTheFirstRow", "{\\rtf1\\trowd\\clvmrg\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row}", {"a", "b"}},
    {"VerticalMergeUnderAWideCell",
     "{\\rtf1\\trowd\\cellx2000\\intbl a\\cell\\row\\trowd\\clvmrg\\cellx1000\\clvmrg\\cellx2000\\intbl b\\cell c\\cell\\row}", {"a", "b", "c"}},
    {"BoundariesOutOfOrder", "{\\rtf1\\trowd\\cellx3000\\cellx1000\\cellx2000\\intbl a\\cell b\\cell c\\cell\\row}", {"a", "b", "c"}},
    {"NegativeBoundaries", "{\\rtf1\\trowd\\trleft-500\\cellx-2000\\cellx-100\\intbl a\\cell b\\cell\\row}", {"a", "b"}},
    {"RowsThatShareNoEdge",
     "{\\rtf1" + repeated("\\trowd\\cellx1013\\cellx2027\\intbl a\\cell b\\cell\\row\\trowd\\cellx1500\\cellx2999\\intbl c\\cell d\\cell\\row", 20) + "}",
     [] {
         // Called on the spot to build the list: 20 repetitions of two rows with two cells each
         // make 80 words. The count must match the one given to repeated() above.
         std::vector<std::string> w;
         for (int i = 0; i < 20; ++i)
             w.insert(w.end(), {"a", "b", "c", "d"});
         return w;
     }()},
    {"ThousandsOfCells", "{\\rtf1\\trowd" + repeated("\\cellx100", 1500) + "\\intbl" + repeated(" x\\cell", 1200) + "\\row}",
     std::vector<std::string>(1200, "x")},
    {"MoreCellsThanDefined", "{\\rtf1\\trowd\\cellx1000\\intbl a\\cell b\\cell c\\cell\\row}", {"a", "b", "c"}},
    // Found by the builder's fuzz target: a column added beside a cell that spans rows made Qt's
    // table never finish; the extra cell's text goes into the row's last cell.
    {"MoreCellsThanDefinedBesideACellSpanningRows",
     "{\\rtf1\\cellx\\row\\trowd\\clvmrg\\cellx\\row a\\cell b\\cell c}", {"a", "b", "c"}},
    // A column more beside a cell merged down hundreds of rows would cost Qt a pass over every row
    // it splits and merges again: the new edge goes to the nearest one, and the row's text stays.
    {"ColumnBesideACellMergedDownHundredsOfRows",
     "{\\rtf1\\trowd\\clvmgf\\cellx1000\\intbl a\\cell\\row" + repeated("\\trowd\\clvmrg\\cellx1000\\intbl\\cell\\row", 300)
         + "\\trowd\\cellx1000\\cellx2000\\intbl b\\cell c\\cell\\row}",
     {"a", "b", "c"}},
    {"DeepNesting", "{\\rtf1\\pard\\intbl\\itap200 hondo\\nestcell{\\*\\nesttableprops\\trowd\\cellx500\\nestrow}\\pard fin\\par}", {"hondo", "fin"}},
    {"NestedRowWithoutCell", "{\\rtf1\\trowd\\cellx2000\\intbl a{\\*\\nesttableprops\\nestrow}\\cell\\row b\\par}", {"a", "b"}},
    {"RowWithoutRowMark", "{\\rtf1\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\pard fuera\\par}", {"a", "b", "fuera"}},
    {"DocumentEndsInARow", "{\\rtf1\\trowd\\cellx1000\\intbl a\\cell b", {"a", "b"}},
    {"NestedCellOutsideAnyRow", "{\\rtf1 a\\nestcell b\\nestrow c\\par}", {"a", "b", "c"}},
    {"CellInsideANoteInACell", "{\\rtf1\\trowd\\cellx2000\\cellx4000\\intbl a{\\footnote\\pard n\\cell x}\\cell b\\cell\\row\\pard fin\\par}",
     {"a", "b", "fin", "n", "x"}},
    {"CellInsideNestTableProps", "{\\rtf1\\intbl a{\\*\\nesttableprops\\cell\\row x}\\cell\\row}", {"a"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, BrokenTables, testing::ValuesIn(BROKEN_CASES),
                         [](const testing::TestParamInfo<BrokenCase> &info) { return info.param.name; });

// A list item that starts a cell gives its block the item's character format, so that Qt draws the
// marker in the text's font; the cell keeps its own format there, with its span and shading, and
// the rows after it are still built on a whole grid.
TEST(ListItemInACell, LeavesTheCellItsSpanAndShading)
{
    const std::string rtf = "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}"
                            "{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}}\\listid1}}"
                            "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
                            "\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row"
                            "\\trowd\\clcbpat1\\cellx2000\\intbl\\ls1\\b punto\\par\\pard\\intbl\\cell\\row"
                            "\\trowd\\cellx2000\\intbl c\\cell\\row}";
    QTextDocument document;
    ASSERT_TRUE(rtfqt::readRtfInto(&document, QByteArrayView(rtf.data(), static_cast<qsizetype>(rtf.size()))));
    const std::vector<QTextTable *> tables = tablesIn(document.rootFrame());
    ASSERT_EQ(tables.size(), 1u);
    QTextTable *table = tables[0];
    EXPECT_EQ(fact(table, Fact::Size, -1, -1), "2x3");
    EXPECT_EQ(fact(table, Fact::Span, 1, 0), "2x1");
    EXPECT_EQ(fact(table, Fact::Background, 1, 0), "#ff0000");
    EXPECT_EQ(fact(table, Fact::Span, 2, 0), "2x1");
    EXPECT_EQ(fact(table, Fact::Text, 2, 0), "c");
    const QTextBlock item = table->cellAt(1, 0).firstCursorPosition().block();
    ASSERT_NE(item.textList(), nullptr);
    EXPECT_EQ(item.charFormat().fontWeight(), QFont::Bold) << "the marker is drawn in the item's font";
}

} // namespace
