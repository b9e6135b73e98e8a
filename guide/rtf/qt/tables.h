// The tables of the Qt builder: RTF rows as they come (definitions, starts, cell and row ends) built
// into QTextTables on a grid of the cells' edges, with merged cells spanning, tables nested in cells,
// and the widths, borders, shading and alignment the document gives its cells.
#pragma once

#include "rtfreader.h"

#include <QTextCursor>

#include <cstddef>
#include <utility>
#include <vector>

class QTextTable;
class QTextTableCellFormat;

namespace rtfqt {

// Qt lays a nested table out again for each layout of the cell around it, so the time doubles with
// every level: rows nested deeper than this become lines of text in the innermost table's cell.
inline constexpr std::size_t MAX_NESTED_TABLES = 6;

class TableBuilder {
public:
    // Writes through `cursor`, the builder's own; `colors` is its colour table, read when needed.
    TableBuilder(QTextCursor &cursor, const std::vector<rtf::Color> &colors) : m_cursor(cursor), m_colors(colors) {}

    // Where the cursor went for the next content.
    enum class Move {
        Stay,       // the cursor is where it was
        Fresh,      // it moved into an empty cell or to the block after a table: write there as is
        Append,     // it moved to the end of a cell that already has content (a merged cell)
    };

    void rowDefinition(const rtf::RowDefinition &row);
    Move rowStart(int cells);   // into the row's first cell (Stay: a row too deep, kept as text)
    void cellEnd();
    void rowEnd();
    // Asked before content is written.
    Move prepare();

    // Some table is being filled or has just ended, so the cursor is not in the body's last block.
    bool active() const { return !m_levels.empty(); }

private:
    struct Level;

public:
    // The tables being filled, put aside while content goes elsewhere (a note) and taken back after.
    struct Saved {
        std::vector<Level> levels;
        int flattened = 0;
    };
    Saved setAside();
    void takeBack(Saved saved);

private:
    // Where each of a row's cells went: the cell of the table that holds it, by its first grid column.
    struct Placement {
        int column = 0;
        bool joined = false;   // merged into a cell that another RTF cell opened
    };
    // One table being filled; nested tables are levels above the one whose cell holds them.
    struct Level {
        QTextTable *table = nullptr;
        std::vector<int> edges;          // the grid's column edges in twips, ascending; empty: no widths known
        int row = -1;
        int cell = 0;                    // the RTF cell being filled, in the current row
        bool inRow = false;
        bool cellPending = false;        // a cell ended; the next content goes to the next one
        bool placedByDefinition = false; // the current row's cells were placed from its definition
        rtf::RowDefinition definition;   // the last definition told for this table
        bool defined = false;
        std::vector<Placement> placements;
        std::vector<std::pair<int, int>> tall;   // row and column of each cell merged over rows, or once so
    };

    Level &top() { return m_levels.back(); }
    Move newTable(Level &level, const rtf::RowDefinition *definition, int cells);
    Move nextRow(Level &level, const rtf::RowDefinition *definition);
    void layOutRow(Level &level, const rtf::RowDefinition &row);
    Move beginRow(Level &level);
    void leaveFinishedTable();
    Move enterCell(Level &level, int cell);
    std::vector<int> cellEdges(const rtf::RowDefinition &row) const;
    int edgeColumn(Level &level, int edge);
    void merge(Level &level, int row, int column, int rows, int columns);
    bool insertColumn(Level &level, int at);
    void placeRow(Level &level, const rtf::RowDefinition &row);
    void formatRow(Level &level, const rtf::RowDefinition &row);
    void setBorders(QTextTableCellFormat &format, const rtf::RowDefinition &row, const rtf::CellDefinition &def,
                    bool leftEdge, bool rightEdge) const;
    void applyWidths(Level &level, const rtf::RowDefinition &row);
    void applyRowHeight(Level &level);

    QTextCursor &m_cursor;
    const std::vector<rtf::Color> &m_colors;
    std::vector<Level> m_levels;
    rtf::RowDefinition m_pending;   // told before a row starts
    bool m_hasPending = false;
    int m_flattened = 0;            // rows open beyond MAX_NESTED_TABLES, written as lines of text
};

} // namespace rtfqt
