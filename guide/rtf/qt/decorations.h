// The builder's side of the decorations (rtfdecorations.h): what the painter needs to know, kept
// in the document as properties of its own on block and character formats, and the room borders
// take around their paragraphs. Private to the builder.
#pragma once

#include "rtfreader.h"

#include <QTextFormat>
#include <QVariant>

#include <vector>

class QTextDocument;

namespace rtfqt {

// On a QTextBlockFormat: the paragraph's borders, a QVariantList of four sides (top, left, bottom,
// right), each [style (rtf::BorderStyle), line width in pixels, colour, space to the text in pixels].
// Consecutive paragraphs with equal lists share one box.
inline constexpr int PARAGRAPH_BORDERS_PROPERTY = QTextFormat::UserProperty + 0x4D00;
// On a QTextBlockFormat: the leader of each of its tabPositions(), in their order, as int
// (rtf::TabLeader); set only when one of them has a leader.
inline constexpr int TAB_LEADERS_PROPERTY = QTextFormat::UserProperty + 0x4D01;
// On a QTextBlockFormat: the paragraph's bar tabs, each where Qt's tab positions count from (qreal pixels).
inline constexpr int BAR_TABS_PROPERTY = QTextFormat::UserProperty + 0x4D02;
// On a QTextCharFormat underlined single by Qt: the line Qt does not draw (UnderlineExtra as int).
inline constexpr int UNDERLINE_EXTRA_PROPERTY = QTextFormat::UserProperty + 0x4D03;

enum class UnderlineExtra { None, SecondLine, Thicker };

// The value of PARAGRAPH_BORDERS_PROPERTY for `borders`, colours taken from `colors`; widths and
// spaces are bounded by the largest a word processor offers.
QVariant bordersProperty(const rtf::ParagraphBorders &borders, const std::vector<rtf::Color> &colors);

// Widens the margins of bordered paragraphs so that their boxes, drawn outside the text at the
// border's space, stay inside the page: above the first paragraph of a box, below its last, and at
// the sides where the indent leaves too little room.
void makeRoomForBorders(QTextDocument *document);

} // namespace rtfqt
