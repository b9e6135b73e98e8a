// Tables: the words of a row definition (the row's, each cell's before its \cellx, and the border
// words that follow a side), the words of nested tables, and the opening and closing of rows as the
// depth of the text asks, so that the handler sees rows nest the way the document nests them.
#include "reader.h"

#include <algorithm>
#include <cstdint>

namespace rtf::detail {

namespace {

Border *borderFor(BorderTarget target, RowDefinition &row, CellDefinition &cell)
{
    switch (target) {
    case BorderTarget::None: return nullptr;
    case BorderTarget::CellTop: return &cell.top;
    case BorderTarget::CellLeft: return &cell.left;
    case BorderTarget::CellBottom: return &cell.bottom;
    case BorderTarget::CellRight: return &cell.right;
    case BorderTarget::RowTop: return &row.top;
    case BorderTarget::RowLeft: return &row.left;
    case BorderTarget::RowBottom: return &row.bottom;
    case BorderTarget::RowRight: return &row.right;
    case BorderTarget::RowInner: return &row.horizontal;
    case BorderTarget::RowInnerVertical: return &row.vertical;
    }
    return nullptr;
}

BorderStyle borderStyle(RowProperty word)
{
    switch (word) {
    case RowProperty::BorderSingle: return BorderStyle::Single;
    case RowProperty::BorderDouble: return BorderStyle::Double;
    case RowProperty::BorderThick: return BorderStyle::Thick;
    case RowProperty::BorderDotted: return BorderStyle::Dotted;
    case RowProperty::BorderDashed: return BorderStyle::Dashed;
    default: return BorderStyle::None;
    }
}

} // namespace

// \clbrdrt, \trbrdrl and the like: the side the border words after it describe.
bool Reader::borderSide(const Word &word)
{
    m_state.borderTarget = static_cast<BorderTarget>(word.value);
    return true;
}

// \trpaddt, \trpaddl, \trpaddb, \trpaddr: the row's padding on one side.
bool Reader::rowPadding(const Word &word, const Token &token)
{
    definitionBeingWritten().padding[static_cast<std::size_t>(word.value)] = std::clamp<std::int32_t>(token.hasParameter ? token.parameter : 0, 0, MAX_TWIPS);
    return true;
}

bool Reader::rowProperty(const Word &word, const Token &token)
{
    const auto what = static_cast<RowProperty>(word.value);
    const std::int32_t param = token.hasParameter ? token.parameter : 0;
    RowDefinition &row = definitionBeingWritten();
    CellDefinition &cell = m_state.cell;
    switch (what) {
    case RowProperty::Nesting:
        m_state.group.para.nesting = static_cast<std::uint8_t>(std::clamp<std::int32_t>(param, 1, MAX_TABLE_NESTING));
        return true;
    case RowProperty::RowLeft:
        row.leftEdge = clampTwips(param);
        return true;
    case RowProperty::RowGap:
        row.gap = std::clamp<std::int32_t>(param, 0, MAX_TWIPS);
        return true;
    case RowProperty::RowAlignLeft:
        row.alignment = Alignment::Left;
        return true;
    case RowProperty::RowAlignCenter:
        row.alignment = Alignment::Center;
        return true;
    case RowProperty::RowAlignRight:
        row.alignment = Alignment::Right;
        return true;
    case RowProperty::BorderSingle:
    case RowProperty::BorderDouble:
    case RowProperty::BorderThick:
    case RowProperty::BorderDotted:
    case RowProperty::BorderDashed:
    case RowProperty::BorderNone:
        if (Border *border = borderFor(m_state.borderTarget, row, cell))
            border->style = borderStyle(what);
        return true;
    case RowProperty::BorderWidth:
        if (Border *border = borderFor(m_state.borderTarget, row, cell))
            border->width = std::clamp<std::int32_t>(param, 0, MAX_TWIPS);
        return true;
    case RowProperty::BorderColor:
        if (Border *border = borderFor(m_state.borderTarget, row, cell))
            border->color = colorIndex(token.hasParameter, param);
        return true;
    case RowProperty::CellBackground:
        cell.background = colorIndex(token.hasParameter, param);
        return true;
    case RowProperty::CellPattern:
        cell.pattern = colorIndex(token.hasParameter, param);
        return true;
    case RowProperty::CellShading:
        cell.shading = std::clamp<std::int32_t>(param, 0, 10000);
        return true;
    case RowProperty::CellMergeFirst:
        cell.horizontal = CellMerge::First;
        return true;
    case RowProperty::CellMerged:
        cell.horizontal = CellMerge::Continue;
        return true;
    case RowProperty::CellVMergeFirst:
        cell.vertical = CellMerge::First;
        return true;
    case RowProperty::CellVMerged:
        cell.vertical = CellMerge::Continue;
        return true;
    case RowProperty::CellTop:
        cell.alignment = CellAlignment::Top;
        return true;
    case RowProperty::CellCenter:
        cell.alignment = CellAlignment::Center;
        return true;
    case RowProperty::CellBottom:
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
