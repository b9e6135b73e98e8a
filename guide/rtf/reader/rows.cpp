// Tables: the words of a row definition (the row's, each cell's before its \cellx, and the border
// words that follow a side), the words of nested tables, and the opening and closing of rows as the
// depth of the text asks, so that the handler sees rows nest the way the document nests them.
#include "reader.h"

#include <algorithm>
#include <cstdint>

namespace rtf::detail {

namespace {

// The side that \brdrs, \brdrw, \brdrcf and the like describe: the one named last.
enum BorderTarget : std::uint8_t {
    NoBorder, CellTop, CellLeft, CellBottom, CellRight,
    RowTop, RowLeft, RowBottom, RowRight, RowInner, RowInnerVertical,
};

Border *borderFor(std::uint8_t target, RowDefinition &row, CellDefinition &cell)
{
    switch (target) {
    case CellTop: return &cell.top;
    case CellLeft: return &cell.left;
    case CellBottom: return &cell.bottom;
    case CellRight: return &cell.right;
    case RowTop: return &row.top;
    case RowLeft: return &row.left;
    case RowBottom: return &row.bottom;
    case RowRight: return &row.right;
    case RowInner: return &row.horizontal;
    case RowInnerVertical: return &row.vertical;
    default: return nullptr;
    }
}

BorderStyle borderStyle(TableWord word)
{
    switch (word) {
    case TableWord::BorderSingle: return BorderStyle::Single;
    case TableWord::BorderDouble: return BorderStyle::Double;
    case TableWord::BorderThick: return BorderStyle::Thick;
    case TableWord::BorderDotted: return BorderStyle::Dotted;
    case TableWord::BorderDashed: return BorderStyle::Dashed;
    default: return BorderStyle::None;
    }
}

} // namespace

bool Reader::tableProperty(const Word &word, const Token &token)
{
    const auto what = static_cast<TableWord>(word.value);
    const std::int32_t param = token.hasParameter ? token.parameter : 0;
    RowDefinition &row = definitionBeingWritten();
    CellDefinition &cell = m_state.cell;
    switch (what) {
    case TableWord::Nesting:
        m_state.group.para.nesting = static_cast<std::uint8_t>(std::clamp<std::int32_t>(param, 1, MAX_TABLE_NESTING));
        return true;
    case TableWord::RowLeft:
        row.leftEdge = clampTwips(param);
        return true;
    case TableWord::RowGap:
        row.gap = std::clamp<std::int32_t>(param, 0, MAX_TWIPS);
        return true;
    case TableWord::RowAlignLeft:
        row.alignment = Alignment::Left;
        return true;
    case TableWord::RowAlignCenter:
        row.alignment = Alignment::Center;
        return true;
    case TableWord::RowAlignRight:
        row.alignment = Alignment::Right;
        return true;
    case TableWord::RowBorderTop:
    case TableWord::RowBorderLeft:
    case TableWord::RowBorderBottom:
    case TableWord::RowBorderRight:
    case TableWord::RowBorderInner:
    case TableWord::RowBorderInnerVertical:
        m_state.borderTarget = static_cast<std::uint8_t>(RowTop + (static_cast<int>(what) - static_cast<int>(TableWord::RowBorderTop)));
        return true;
    case TableWord::RowPadTop:
    case TableWord::RowPadLeft:
    case TableWord::RowPadBottom:
    case TableWord::RowPadRight:
        row.padding[static_cast<int>(what) - static_cast<int>(TableWord::RowPadTop)] = std::clamp<std::int32_t>(param, 0, MAX_TWIPS);
        return true;
    case TableWord::CellBorderTop:
    case TableWord::CellBorderLeft:
    case TableWord::CellBorderBottom:
    case TableWord::CellBorderRight:
        m_state.borderTarget = static_cast<std::uint8_t>(CellTop + (static_cast<int>(what) - static_cast<int>(TableWord::CellBorderTop)));
        return true;
    case TableWord::BorderSingle:
    case TableWord::BorderDouble:
    case TableWord::BorderThick:
    case TableWord::BorderDotted:
    case TableWord::BorderDashed:
    case TableWord::BorderNone:
        if (Border *border = borderFor(m_state.borderTarget, row, cell))
            border->style = borderStyle(what);
        return true;
    case TableWord::BorderWidth:
        if (Border *border = borderFor(m_state.borderTarget, row, cell))
            border->width = std::clamp<std::int32_t>(param, 0, MAX_TWIPS);
        return true;
    case TableWord::BorderColor:
        if (Border *border = borderFor(m_state.borderTarget, row, cell))
            border->color = token.hasParameter && param >= 0 ? param : -1;
        return true;
    case TableWord::CellBackground:
        cell.background = token.hasParameter && param >= 0 ? param : -1;
        return true;
    case TableWord::CellPattern:
        cell.pattern = token.hasParameter && param >= 0 ? param : -1;
        return true;
    case TableWord::CellShading:
        cell.shading = std::clamp<std::int32_t>(param, 0, 10000);
        return true;
    case TableWord::CellMergeFirst:
        cell.horizontal = CellMerge::First;
        return true;
    case TableWord::CellMerged:
        cell.horizontal = CellMerge::Continue;
        return true;
    case TableWord::CellVMergeFirst:
        cell.vertical = CellMerge::First;
        return true;
    case TableWord::CellVMerged:
        cell.vertical = CellMerge::Continue;
        return true;
    case TableWord::CellTop:
        cell.alignment = CellAlignment::Top;
        return true;
    case TableWord::CellCenter:
        cell.alignment = CellAlignment::Center;
        return true;
    case TableWord::CellBottom:
        cell.alignment = CellAlignment::Bottom;
        return true;
    }
    return true;
}

// \nesttableprops opens the group where a nested row is defined and, by \nestrow, ended; \nestcell
// ends a cell of a nested table. Both are at least two tables deep, whatever \itap said.
bool Reader::nestedTableWord(Action action)
{
    if (action == Action::NestTableProps) {
        if (m_state.stack.size() >= 2)
            m_state.group.destination = Destination::NestTableProps;
        return true;
    }
    const Destination where = m_state.group.destination;
    if (where != Destination::Text && !(action == Action::NestedRow && where == Destination::NestTableProps))
        return true;
    if (m_state.inNote)   // a note has no rows of its own: its cells are paragraphs
        return action == Action::NestedCell ? breakParagraph() : true;
    ParaProps &para = m_state.group.para;
    para.nesting = std::max<std::uint8_t>(para.nesting, 2);
    return endCellOrRow(action == Action::NestedCell, para.nesting);
}

// Ends a cell (or else a row) `depth` tables deep: the text before it goes first, rows are opened
// until that many are, and the cell ends the paragraph in it; a list item the paragraph begins is
// told before, and the next paragraph may begin one again.
bool Reader::endCellOrRow(bool cell, int depth)
{
    replaceUnfinishedCharacter();
    if (!flushText())
        return false;
    ParaProps &para = m_state.group.para;
    para.inTable = true;
    if (!reachDepth(depth))
        return false;
    if (cell && !startListItem())
        return false;
    m_state.paragraphOpen = false;
    if (!cell)
        return endRow();
    m_state.lists.lastList = para.list;
    m_state.lists.itemPending = para.list != 0;
    m_state.charsChanged |= m_state.lists.itemPending;
    return deliverTabStops() && goOnAfter(m_handler->cellEnd(para));
}

// Opens or closes rows until `depth` are open. A row opened at the outermost depth is told its
// definition first when the document wrote one before it; nested rows are defined at their end.
bool Reader::reachDepth(int depth)
{
    depth = std::clamp(depth, 0, MAX_TABLE_NESTING);
    if (m_state.openRows == depth)
        return true;
    if (!flushText())
        return false;
    while (m_state.openRows > depth) {
        if (!endRow())
            return false;
    }
    while (m_state.openRows < depth) {
        ++m_state.openRows;
        int cells = 1;
        if (m_state.openRows == 1 && !m_state.definition.cells.empty()) {
            m_state.definition.nesting = 1;
            if (!goOnAfter(m_handler->rowDefinition(m_state.definition)))
                return false;
            cells = static_cast<int>(m_state.definition.cells.size());
        }
        if (!goOnAfter(m_handler->rowStart(cells)))
            return false;
    }
    return true;
}

// Ends the innermost open row, after telling its definition as it stands now.
bool Reader::endRow()
{
    RowDefinition &row = m_state.openRows > 1 ? m_state.nestedDefinition : m_state.definition;
    const int depth = m_state.openRows;
    --m_state.openRows;
    if (!row.cells.empty()) {
        row.nesting = depth;
        if (!goOnAfter(m_handler->rowDefinition(row)))
            return false;
    }
    return goOnAfter(m_handler->rowEnd());
}

} // namespace rtf::detail
