// What the description box draws over Qt's own drawing of a document the builder filled: paragraph
// borders, tab leaders, bar tabs and the second line of double and thick underlines, none of which
// QTextDocument draws. Whoever paints such a document (the box, a test, a tool) calls this after it.
#pragma once

class QPainter;
class QRectF;
class QTextDocument;

namespace rtfqt {

// Draws the decorations of `document`, laid out as it is now, with `painter` in the document's own
// coordinates (those of QTextDocument::drawContents). Only blocks that meet `clip` are looked at.
// Draws nothing for a document that rtfqt::readRtfInto() did not fill.
void drawDecorations(QPainter *painter, const QTextDocument *document, const QRectF &clip);

} // namespace rtfqt
