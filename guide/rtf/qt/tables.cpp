// The tables of the Qt builder. Each table keeps a grid of the cells' edges (\cellx, in twips): a
// row whose edges are not all in the grid splits its columns, and the cells of earlier rows that
// covered a split column are merged again, so a wide cell spans the columns of the rows around it.
#include "tables.h"

#include "format.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QTextDocument>
#include <QTextLength>
#include <QTextTable>
#include <QTextTableCellFormat>
#include <QTextTableFormat>

#include <algorithm>
#include <cstdlib>

namespace rtfqt {

namespace {
// Edges this close are one edge: writers round the same boundary differently from row to row.
constexpr int EDGE_TOLERANCE = 20;
// The narrowest cell kept; more than twice the tolerance, so two edges never meet in one.
constexpr int MIN_CELL_WIDTH = 45;
// Space kept between a cell's text and its sides when the document asks for less.
constexpr int MIN_PADDING = 30;
// Padding beyond a page's width is a damaged document: 22 inches.
constexpr int MAX_PADDING = 31680;
// Rows taller than a page are a damaged document: 22 inches.
constexpr int MAX_ROW_HEIGHT = 31680;
// Rows that never share an edge would split a table into ever more columns; past this many, a new
// edge goes to the nearest one there is.
constexpr std::size_t MAX_GRID_EDGES = 1001;
// A table whose cells spanning rows cover more places of its grid than this gets no new columns
// (see insertColumn()).
constexpr int MAX_SPLIT_PLACES = 256;

QTextFrameFormat::BorderStyle qtStyle(rtf::BorderStyle style)
{
    switch (style) {
    case rtf::BorderStyle::Double:
        return QTextFrameFormat::BorderStyle_Double;
    case rtf::BorderStyle::Dotted:
        return QTextFrameFormat::BorderStyle_Dotted;
    case rtf::BorderStyle::Dashed:
        return QTextFrameFormat::BorderStyle_Dashed;
    case rtf::BorderStyle::None:
        return QTextFrameFormat::BorderStyle_None;
    default:
        return QTextFrameFormat::BorderStyle_Solid;
    }
}

// The border of a cell's side: its own, else the row's outer one where the side is on the table's
// edge, else the row's inner one.
const rtf::Border &sideBorder(const rtf::Border &own, const rtf::Border &outer, const rtf::Border &inner, bool edge)
{
    if (own.style != rtf::BorderStyle::None)
        return own;
    if (edge && outer.style != rtf::BorderStyle::None)
        return outer;
    return inner;
}

// The width Qt draws `border` with: at least a pixel, twice for a thick line, and room for the
// two lines of a double one.
qreal borderWidth(const rtf::Border &border)
{
    if (border.style == rtf::BorderStyle::None)
        return 0.0;
    const qreal width = std::max<qreal>(1.0, pixels(border.width));
    if (border.style == rtf::BorderStyle::Thick)
        return 2 * width;
    if (border.style == rtf::BorderStyle::Double)
        return std::max<qreal>(3.0, width);
    return width;
}

// The space between a cell's text and its sides: the cell's own \clpad of each side (top, left,
// bottom, right), else the row's \trpadd, at the sides \trgaph where neither is given, and never
// less than MIN_PADDING there.
void setPadding(QTextTableCellFormat &format, const rtf::RowDefinition &row, const rtf::CellDefinition &cell)
{
    const auto padding = [&row, &cell](int side, int fallback) {
        const int given = cell.padding[side] >= 0 ? cell.padding[side] : row.padding[side] >= 0 ? row.padding[side] : fallback;
        return pixels(std::clamp(given, 0, MAX_PADDING));
    };
    format.setTopPadding(padding(0, 0));
    format.setLeftPadding(std::max(padding(1, row.gap), pixels(MIN_PADDING)));
    format.setBottomPadding(padding(2, 0));
    format.setRightPadding(std::max(padding(3, row.gap), pixels(MIN_PADDING)));
}

// The format of a cell that no definition describes: the least padding at its sides.
QTextTableCellFormat plainCellFormat()
{
    QTextTableCellFormat format;
    format.setLeftPadding(pixels(MIN_PADDING));
    format.setRightPadding(pixels(MIN_PADDING));
    return format;
}

// A new table's own format: no border, padding or spacing of its own; its cells draw all of them.
QTextTableFormat plainTableFormat()
{
    QTextTableFormat format;
    format.setBorder(0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    format.setBorderCollapse(true);
    format.setCellPadding(0);
    format.setCellSpacing(0);
    return format;
}

// Merges the rectangle of cells into one, unless a merged cell already in it reaches out of it:
// Qt's table cannot hold cells that overlap in part, and writes past its own arrays when asked to
// merge such. Damaged merges in a document then stay apart. Tells whether it merged.
bool mergeWhole(QTextTable *table, int row, int column, int rows, int columns)
{
    if (row < 0 || column < 0 || rows < 1 || columns < 1 || row + rows > table->rows() || column + columns > table->columns())
        return false;
    for (int r = row; r < row + rows; ++r) {
        for (int c = column; c < column + columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() < row || cell.column() < column || cell.row() + cell.rowSpan() > row + rows
                || cell.column() + cell.columnSpan() > column + columns)
                return false;
        }
    }
    table->mergeCells(row, column, rows, columns);
    return true;
}

} // namespace

// Merges the rectangle as mergeWhole() does, keeping a cell that now spans rows among the table's tall ones.
void TableBuilder::merge(Level &level, int row, int column, int rows, int columns)
{
    if (mergeWhole(level.table, row, column, rows, columns) && rows > 1
        && std::find(level.tall.begin(), level.tall.end(), std::pair(row, column)) == level.tall.end())
        level.tall.emplace_back(row, column);
}

// Inserts one column before grid column `at` (the table's column count: after the last one), unless
// the table's cells spanning rows cover more than MAX_SPLIT_PLACES places; tells whether it did.
// Qt's column insertion puts the new cells in the wrong places beside cells that span rows: before
// such a cell, so that it moves to the new column, or past the end of a row, where Qt's grid then
// writes beyond its own array and later format changes never finish. With no cell spanning rows it
// is right; so such cells are split into single rows first and merged again after, over the new
// column too where they crossed it. Their text stays in their first row's part, which keeps it.
// Each split makes a cell of every place it frees and each merge takes them away again, which on a
// long table costs more than the column is worth, hence the bound.
bool TableBuilder::insertColumn(Level &level, int at)
{
    QTextTable *table = level.table;
    struct Span {
        int row, column, rows, columns;
    };
    std::vector<Span> tall;
    std::vector<std::pair<int, int>> still;
    int places = 0;
    for (const auto &[row, column] : level.tall) {
        // A cell merged again into a larger one is no longer where it was.
        const QTextTableCell cell = table->cellAt(row, column);
        if (cell.row() == row && cell.column() == column && cell.rowSpan() > 1) {
            tall.push_back({row, column, cell.rowSpan(), cell.columnSpan()});
            still.emplace_back(row, column);
            places += std::min(cell.rowSpan() * cell.columnSpan(), MAX_SPLIT_PLACES + 1);
        }
    }
    level.tall = std::move(still);
    if (places > MAX_SPLIT_PLACES)
        return false;
    for (const Span &span : tall)
        table->splitCell(span.row, span.column, 1, span.columns);
    if (at >= table->columns())
        table->appendColumns(1);
    else
        table->insertColumns(at, 1);
    level.tall.clear();
    for (const Span &span : tall) {
        const bool crossed = span.column < at && at < span.column + span.columns;
        merge(level, span.row, span.column >= at ? span.column + 1 : span.column, span.rows, span.columns + (crossed ? 1 : 0));
    }
    return true;
}

// The edges of a row's cells, from its left edge on, each at least MIN_CELL_WIDTH past the one
// before: boundaries written out of order or below the left edge still give cells.
std::vector<int> TableBuilder::cellEdges(const rtf::RowDefinition &row) const
{
    std::vector<int> edges;
    edges.reserve(row.cells.size() + 1);
    edges.push_back(row.leftEdge);
    for (const rtf::CellDefinition &cell : row.cells)
        edges.push_back(std::max(cell.boundary, edges.back() + MIN_CELL_WIDTH));
    return edges;
}

// The grid column that starts at `edge` (the table's column count for its right edge), splitting a
// column when the edge is new. Call only between rows: the split merges the earlier rows' cells.
int TableBuilder::edgeColumn(Level &level, int edge)
{
    std::vector<int> &edges = level.edges;
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < edges.size(); ++i) {
        if (std::abs(edges[i] - edge) < std::abs(edges[nearest] - edge))
            nearest = i;
    }
    if (std::abs(edges[nearest] - edge) <= EDGE_TOLERANCE || edges.size() >= MAX_GRID_EDGES)
        return static_cast<int>(nearest);
    QTextTable *table = level.table;
    const auto at = static_cast<int>(std::upper_bound(edges.begin(), edges.end(), edge) - edges.begin());
    const bool split = at > 0 && at < table->columns() + 1;
    if (!insertColumn(level, split ? at : at == 0 ? 0 : table->columns()))
        return static_cast<int>(nearest);
    edges.insert(edges.begin() + at, edge);
    if (split) {
        // Column at-1 is split in two; a cell that ended with it is made to cover both halves again.
        for (int r = 0; r < table->rows(); ++r) {
            const QTextTableCell cell = table->cellAt(r, at - 1);
            if (cell.row() == r && cell.column() + cell.columnSpan() == at)
                merge(level, r, cell.column(), cell.rowSpan(), cell.columnSpan() + 1);
        }
    }
    return at;
}

void TableBuilder::applyWidths(Level &level, const rtf::RowDefinition &row)
{
    QTextTableFormat format = level.table->format();
    if (level.edges.size() == static_cast<std::size_t>(level.table->columns()) + 1) {
        QList<QTextLength> widths;
        for (std::size_t i = 1; i < level.edges.size(); ++i)
            widths << QTextLength(QTextLength::FixedLength, pixels(level.edges[i] - level.edges[i - 1]));
        format.setColumnWidthConstraints(widths);
    }
    if (const Qt::Alignment alignment = qtAlignment(row.alignment); alignment != Qt::Alignment())
        format.setAlignment(alignment);
    if (row.leftEdge > 0 && row.alignment == rtf::Alignment::Left)
        format.setLeftMargin(pixels(row.leftEdge));
    level.table->setFormat(format);
}

// Places the cells of the row just added by its definition: merged cells (\clmgf/\clmrg, and a
// cell wider than a grid column) become one spanning cell, and a \clvmrg cell extends the cell
// above it down. The grid already holds every edge of the row.
void TableBuilder::placeRow(Level &level, const rtf::RowDefinition &row)
{
    QTextTable *table = level.table;
    const std::vector<int> edges = cellEdges(row);
    level.placements.assign(row.cells.size(), Placement{});
    std::size_t k = 0;
    while (k < row.cells.size()) {
        std::size_t last = k;
        while (last + 1 < row.cells.size() && row.cells[last + 1].horizontal == rtf::CellMerge::Continue)
            ++last;
        const int first = edgeColumn(level, edges[k]);
        const int end = std::max(edgeColumn(level, edges[last + 1]), first + 1);
        for (std::size_t i = k; i <= last; ++i)
            level.placements[i] = {first, i != k};
        if (end - first > 1 && end <= table->columns())
            merge(level, level.row, first, 1, end - first);
        if (row.cells[k].vertical == rtf::CellMerge::Continue && level.row > 0) {
            const QTextTableCell above = table->cellAt(level.row - 1, first);
            if (above.isValid() && above.column() == first) {
                merge(level, above.row(), first, level.row - above.row() + 1, std::max(above.columnSpan(), end - first));
                for (std::size_t i = k; i <= last; ++i)
                    level.placements[i].joined = true;
            }
        }
        k = last + 1;
    }
}

// Shading, borders, padding and vertical alignment of each cell the row's definition describes.
void TableBuilder::formatRow(Level &level, const rtf::RowDefinition &row)
{
    QTextTable *table = level.table;
    for (std::size_t k = 0; k < row.cells.size(); ++k) {
        const bool placed = k < level.placements.size();
        if (placed && level.placements[k].joined)
            continue;
        const int column = placed ? level.placements[k].column : static_cast<int>(k);
        if (column >= table->columns())
            break;
        QTextTableCell cell = table->cellAt(level.row, column);
        if (!cell.isValid() || cell.row() != level.row)
            continue;
        QTextTableCellFormat format = cell.format().toTableCellFormat();
        const rtf::CellDefinition &def = row.cells[k];
        if (const QColor shading = shadingColor(m_colors, def.shading, def.pattern, def.background); shading.isValid())
            format.setBackground(shading);
        setBorders(format, row, def, column == 0, column + cell.columnSpan() >= table->columns());
        setPadding(format, row, def);
        if (def.alignment == rtf::CellAlignment::Center)
            format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        else if (def.alignment == rtf::CellAlignment::Bottom)
            format.setVerticalAlignment(QTextCharFormat::AlignBottom);
        cell.setFormat(format);
    }
}

// The borders of a cell of `row` defined by `def`, whose left or right side may be on the table's edge.
void TableBuilder::setBorders(QTextTableCellFormat &format, const rtf::RowDefinition &row, const rtf::CellDefinition &def,
                              bool leftEdge, bool rightEdge) const
{
    using F = QTextTableCellFormat;
    const struct {
        const rtf::Border &border;
        void (F::*setWidth)(qreal);
        void (F::*setStyle)(QTextFrameFormat::BorderStyle);
        void (F::*setBrush)(const QBrush &);
    } sides[] = {
        {sideBorder(def.top, row.top, row.horizontal, true), &F::setTopBorder, &F::setTopBorderStyle, &F::setTopBorderBrush},
        {sideBorder(def.bottom, row.bottom, row.horizontal, true), &F::setBottomBorder, &F::setBottomBorderStyle, &F::setBottomBorderBrush},
        {sideBorder(def.left, row.left, row.vertical, leftEdge), &F::setLeftBorder, &F::setLeftBorderStyle, &F::setLeftBorderBrush},
        {sideBorder(def.right, row.right, row.vertical, rightEdge), &F::setRightBorder, &F::setRightBorderStyle, &F::setRightBorderBrush},
    };
    for (const auto &side : sides) {
        (format.*side.setWidth)(borderWidth(side.border));
        (format.*side.setStyle)(qtStyle(side.border.style));
        (format.*side.setBrush)(QBrush(colorAt(m_colors, side.border.color, Qt::black)));
    }
}

void TableBuilder::rowDefinition(const rtf::RowDefinition &row)
{
    if (m_flattened > 0)
        return;
    int open = 0;
    for (const Level &level : m_levels)
        open += level.inRow ? 1 : 0;
    if (row.nesting > open) {
        m_pending = row;   // for the row about to start
        m_hasPending = true;
        return;
    }
    // At a row's end: the innermost open row. One placed without a definition takes its geometry
    // now when it is its table's first row and has no more cells than the definition.
    auto found = std::find_if(m_levels.rbegin(), m_levels.rend(), [](const Level &level) { return level.inRow; });
    if (found == m_levels.rend())
        return;
    Level &level = *found;
    if (!level.placedByDefinition && level.row == 0 && level.table->rows() == 1
        && level.table->columns() <= static_cast<int>(row.cells.size())) {
        // One row holds no cell spanning rows, so each insertion is made.
        while (level.table->columns() < static_cast<int>(row.cells.size()) && insertColumn(level, level.table->columns())) {
        }
        level.edges = cellEdges(row);
        level.placements.clear();
        applyWidths(level, row);
        formatRow(level, row);
    } else if (!level.defined || !(level.definition == row)) {
        formatRow(level, row);
    }
    level.definition = row;
    level.defined = true;
}

TableBuilder::Move TableBuilder::rowStart(int cells)
{
    const rtf::RowDefinition *definition = m_hasPending ? &m_pending : nullptr;
    m_hasPending = false;
    if (m_flattened > 0 || (m_levels.size() >= MAX_NESTED_TABLES && top().inRow)) {
        ++m_flattened;
        return Move::Stay;
    }
    if (!m_levels.empty() && !top().inRow)
        return nextRow(top(), definition);
    if (!m_levels.empty()) {
        // A table inside the current cell of the row being filled, after what the cell holds.
        Level &outer = top();
        if (outer.cellPending) {
            outer.cellPending = false;
            enterCell(outer, outer.cell + 1);
        }
    }
    m_levels.push_back(Level{});
    return newTable(top(), definition, cells);
}

// A new table at the cursor for `level`, of one row: the row's `definition` (when told) gives its
// columns, else `cells` does. Inserted at the end of a block, it follows that block; Qt keeps a
// block before and after every table.
TableBuilder::Move TableBuilder::newTable(Level &level, const rtf::RowDefinition *definition, int cells)
{
    const int columns = definition ? std::max<int>(1, static_cast<int>(definition->cells.size())) : std::max(cells, 1);
    level.table = m_cursor.insertTable(1, columns, plainTableFormat());
    level.row = 0;
    if (definition && !definition->cells.empty()) {
        level.edges = cellEdges(*definition);
        level.definition = *definition;
        level.defined = true;
        layOutRow(level, *definition);
    } else {
        // No definition yet: each cell takes one column until the row's end tells more.
        for (int c = 0; c < columns; ++c)
            level.table->cellAt(0, c).setFormat(plainCellFormat());
    }
    return beginRow(level);
}

// The next row of the table of `level`, which has just ended one: laid out from the `definition`
// told for it, else from the table's last one.
TableBuilder::Move TableBuilder::nextRow(Level &level, const rtf::RowDefinition *definition)
{
    const rtf::RowDefinition *row = definition ? definition : level.defined ? &level.definition : nullptr;
    const bool laidOut = row && !level.edges.empty();
    if (laidOut) {
        // The grid takes the row's edges while the rows above can still be merged across a split.
        for (int edge : cellEdges(*row))
            edgeColumn(level, edge);
    }
    level.table->appendRows(1);
    level.row = level.table->rows() - 1;
    if (laidOut) {
        layOutRow(level, *row);
    } else {
        level.placements.clear();
        level.placedByDefinition = false;
    }
    if (definition) {
        level.definition = *definition;
        level.defined = true;
    }
    return beginRow(level);
}

// Places, sizes and formats the current row of `level` by its definition `row`.
void TableBuilder::layOutRow(Level &level, const rtf::RowDefinition &row)
{
    placeRow(level, row);
    applyWidths(level, row);
    formatRow(level, row);
    level.placedByDefinition = true;
}

// The current row of `level` begins: the cursor goes to its first cell.
TableBuilder::Move TableBuilder::beginRow(Level &level)
{
    level.cell = 0;
    level.inRow = true;
    level.cellPending = false;
    return enterCell(level, 0);
}

// Puts the cursor at the end of the table cell that holds RTF cell `cell` of the current row; a
// cell past the placed ones takes the next column, one added when the row has no more.
TableBuilder::Move TableBuilder::enterCell(Level &level, int cell)
{
    QTextTable *table = level.table;
    level.cell = cell;
    int column = 0;
    if (static_cast<std::size_t>(cell) < level.placements.size()) {
        column = level.placements[static_cast<std::size_t>(cell)].column;
    } else if (cell > 0) {
        const QTextCursor here = m_cursor;
        const QTextTableCell current = table->cellAt(here);
        column = current.isValid() ? current.column() + current.columnSpan() : cell;
        if (current.isValid() && current.row() != level.row)
            column = current.column() + current.columnSpan();
    }
    if (column >= table->columns()) {
        const int before = table->columns();
        while (column >= table->columns() && insertColumn(level, table->columns())) {
        }
        if (table->columns() > before && !level.edges.empty()) {
            const int width = level.edges.size() > 1 ? level.edges.back() - level.edges[level.edges.size() - 2] : 1440;
            while (level.edges.size() < static_cast<std::size_t>(table->columns()) + 1)
                level.edges.push_back(level.edges.back() + width);
            applyWidths(level, level.definition);
        }
        if (column < table->columns())
            table->cellAt(level.row, column).setFormat(plainCellFormat());
        else
            column = table->columns() - 1;   // no room for another column: the row's last cell takes it
    }
    const QTextTableCell target = table->cellAt(level.row, column);
    m_cursor = target.lastCursorPosition();
    return target.firstCursorPosition().position() == m_cursor.position() ? Move::Fresh : Move::Append;
}

// Leaves a table whose last row has ended for the block after it.
void TableBuilder::leaveFinishedTable()
{
    while (!m_levels.empty() && !top().inRow) {
        m_cursor.setPosition(top().table->lastPosition() + 1);
        m_levels.pop_back();
    }
}

TableBuilder::Move TableBuilder::prepare()
{
    if (m_levels.empty() || m_flattened > 0)
        return Move::Stay;
    Move move = Move::Stay;
    if (!top().inRow) {
        leaveFinishedTable();
        move = Move::Fresh;
    }
    if (!m_levels.empty() && top().cellPending) {
        Level &level = top();
        level.cellPending = false;
        move = enterCell(level, level.cell + 1);
    }
    return move;
}

void TableBuilder::cellEnd()
{
    if (m_flattened > 0) {
        m_cursor.insertText(QStringLiteral("\t"));
        return;
    }
    leaveFinishedTable();
    if (!m_levels.empty())
        top().cellPending = true;
}

// Qt's tables have no row height: a row is as tall as its tallest cell. A row that asks for more
// gets it through one of its cells, whose padding grows by what the row asks beyond one line of that
// cell's text, on the side away from where its text sits. It is the cell most likely to hold one
// line, an empty one or the one with the least text, so that no line beyond the first adds to the
// height; the other cells' text takes its place in the taller row. An exact height is taken as a
// least one, since Qt cannot cut a cell's content off.
void TableBuilder::applyRowHeight(Level &level)
{
    const int height = std::min(std::abs(level.definition.height), MAX_ROW_HEIGHT);
    if (!level.defined || height == 0)
        return;
    QTextTable *table = level.table;
    QTextTableCell chosen;
    int chosenLength = 0;
    for (int c = 0; c < table->columns(); ++c) {
        const QTextTableCell cell = table->cellAt(level.row, c);
        if (!cell.isValid() || cell.row() != level.row || cell.column() != c || cell.rowSpan() > 1)
            continue;
        const int length = cell.lastPosition() - cell.firstPosition();
        if (!chosen.isValid() || length < chosenLength) {
            chosen = cell;
            chosenLength = length;
        }
    }
    if (!chosen.isValid())
        return;
    QTextTableCellFormat format = chosen.format().toTableCellFormat();
    const QTextCursor first = chosen.firstCursorPosition();
    const QFont font = first.charFormat().font().resolve(table->document()->defaultFont());
    const qreal extra = pixels(height) - QFontMetricsF(font).height() - format.topPadding() - format.bottomPadding()
                        - format.topBorder() - format.bottomBorder();
    if (extra <= 0)
        return;
    switch (format.verticalAlignment()) {
    case QTextCharFormat::AlignBottom:
        format.setTopPadding(format.topPadding() + extra);
        break;
    case QTextCharFormat::AlignMiddle:
        format.setTopPadding(format.topPadding() + extra / 2);
        format.setBottomPadding(format.bottomPadding() + extra / 2);
        break;
    default:
        format.setBottomPadding(format.bottomPadding() + extra);
        break;
    }
    chosen.setFormat(format);
}

void TableBuilder::rowEnd()
{
    if (m_flattened > 0) {
        --m_flattened;
        m_cursor.insertText(QString(QChar::LineSeparator));
        return;
    }
    leaveFinishedTable();
    if (m_levels.empty())
        return;
    applyRowHeight(top());
    top().inRow = false;
    top().cellPending = false;
}

TableBuilder::Saved TableBuilder::setAside()
{
    Saved saved{std::move(m_levels), m_flattened};
    m_levels.clear();
    m_flattened = 0;
    m_hasPending = false;
    return saved;
}

void TableBuilder::takeBack(Saved saved)
{
    m_levels = std::move(saved.levels);
    m_flattened = saved.flattened;
}

} // namespace rtfqt
