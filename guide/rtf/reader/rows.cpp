// Tables: the words of a row definition (the row's, each cell's before its \cellx, and the border
// words that follow a side), the words of nested tables, and the opening and closing of rows as the
// depth of the text asks, so that the handler sees rows nest the way the document nests them.
#include "reader.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace rtf::detail {

namespace {

BorderStyle borderStyle(BorderWord word)
{
    switch (word) {
    case BorderWord::Single: return BorderStyle::Single;
    case BorderWord::Double: return BorderStyle::Double;
    case BorderWord::Thick: return BorderStyle::Thick;
    case BorderWord::Dotted: return BorderStyle::Dotted;
    case BorderWord::Dashed: return BorderStyle::Dashed;
    default: return BorderStyle::None;
    }
}

void setBorder(Border &border, BorderWord word, bool has, std::int32_t param)
{
    switch (word) {
    case BorderWord::Width:
        border.width = std::clamp<std::int32_t>(has ? param : 0, 0, MAX_TWIPS);
        return;
    case BorderWord::Color:
        border.color = colorIndex(has, param);
        return;
    case BorderWord::Space:
        border.space = std::clamp<std::int32_t>(has ? param : 0, 0, MAX_TWIPS);
        return;
    default:
        border.style = borderStyle(word);
        return;
    }
}

} // namespace

// The sides the border words describe now: one, the four of a \box, or none.
std::span<Border> Reader::bordersBeingWritten()
{
    RowDefinition &row = definitionBeingWritten();
    CellDefinition &cell = m_state.cell;
    ParagraphBorders &paragraph = m_state.paragraphBorders;
    const auto one = [](Border &border) { return std::span<Border>(&border, 1); };
    switch (m_state.borderTarget) {
    case BorderTarget::None: return {};
    case BorderTarget::CellTop: return one(cell.top);
    case BorderTarget::CellLeft: return one(cell.left);
    case BorderTarget::CellBottom: return one(cell.bottom);
    case BorderTarget::CellRight: return one(cell.right);
    case BorderTarget::RowTop: return one(row.top);
    case BorderTarget::RowLeft: return one(row.left);
    case BorderTarget::RowBottom: return one(row.bottom);
    case BorderTarget::RowRight: return one(row.right);
    case BorderTarget::RowInner: return one(row.horizontal);
    case BorderTarget::RowInnerVertical: return one(row.vertical);
    case BorderTarget::ParagraphTop: return one(paragraph.top);
    case BorderTarget::ParagraphLeft: return one(paragraph.left);
    case BorderTarget::ParagraphBottom: return one(paragraph.bottom);
    case BorderTarget::ParagraphRight: return one(paragraph.right);
    case BorderTarget::ParagraphBox: return std::span<Border>(&paragraph.top, 4);
    }
    return {};
}

// \clbrdrt, \trbrdrl, \brdrb, \box and the like: the side the border words after it describe.
bool Reader::borderSide(const Word &word)
{
    m_state.borderTarget = static_cast<BorderTarget>(word.value);
    return true;
}

// \brdrs, \brdrw, \brsp and the like: the style, width, colour or spacing of the side named last.
bool Reader::borderProperty(const Word &word, const Token &token)
{
    for (Border &border : bordersBeingWritten())
        setBorder(border, static_cast<BorderWord>(word.value), token.hasParameter, token.parameter);
    return true;
}

// \trpaddt, \trpaddl, \trpaddb, \trpaddr: the row's padding on one side.
bool Reader::rowPadding(const Word &word, const Token &token)
{
    definitionBeingWritten().padding[static_cast<std::size_t>(word.value)] = std::clamp<std::int32_t>(token.hasParameter ? token.parameter : 0, 0, MAX_TWIPS);
    return true;
}

// \clpadt, \clpadl, \clpadb, \clpadr: the cell's padding on one side (the word table has put
// Word's left and top where they belong).
bool Reader::cellPadding(const Word &word, const Token &token)
{
    m_state.cell.padding[static_cast<std::size_t>(word.value)] = std::clamp<std::int32_t>(token.hasParameter ? token.parameter : 0, 0, MAX_TWIPS);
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
    case RowProperty::RowHeight:
        row.height = clampTwips(param);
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
