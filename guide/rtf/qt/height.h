// Keeps a document the builder has filled within the height Qt's text layout can place: Qt lays
// content out on one page of INT_MAX/256 pixels and never finishes a layout that reaches past it.
// Private to the builder (document.cpp).
#pragma once

class QTextDocument;

namespace rtfqt {

// Qt's text layout keeps its lengths in 26.6 fixed point on a page this many pixels high; layout of
// a block that crosses its end does not terminate.
inline constexpr double QT_LAYOUT_LIMIT = 8388607;

// Walks the blocks of `document` in order, adding up an upper bound of the height their formatting
// takes beyond that of plain text: paragraph spacing, line spacing, characters larger than 12
// points, pictures, and the padding and borders of table cells. From the first block that would
// take that sum past a budget of a few million pixels on, blocks keep their text and pictures but
// lose the excess: spacing and line spacing are removed, characters drawn at 12 points at most,
// pictures shrunk to a line's height, and cell padding and borders reduced to a few pixels. No
// document a word processor writes comes near the budget.
void boundHeight(QTextDocument *document);

} // namespace rtfqt
