// Fills a QTextDocument from a document in Rich Text Format, through the project's own RTF reader
// (guide/rtf/). This is the only place where the reader meets Qt; all of it is in namespace rtfqt.
#pragma once

#include <QByteArrayView>
#include <QString>

class QTextDocument;

namespace rtfqt {

// The guide's description box, which these documents fill: its size in the twips of the window's
// design. The window places it so; tests lay documents out at it.
inline constexpr int DESCRIPTION_BOX_WIDTH = 4155;
inline constexpr int DESCRIPTION_BOX_HEIGHT = 1425;

// Replaces the whole content of `document` with the text and formatting of the RTF bytes in `rtf`.
// Returns true when the document was read to its end. On a bad document returns false, sets `*error`
// (when given) to a one-line message with the byte offset where reading stopped, and still leaves in
// `document` whatever could be read before that point. Never throws; any input is safe.
//
// Character formatting becomes QTextCharFormat (font family with a style hint from the font table's
// family, point size, bold, italic, underline styles and colour, strike-out, colours from the colour
// table, super- and subscript, text raised or lowered by \up and \dn, capitals and small capitals);
// paragraph formatting becomes QTextBlockFormat (alignment, indents and spacing, line spacing,
// shading, tab stops; twips converted to pixels at 96 per inch); tables become QTextTable, with the
// column widths of \cellx, borders only where the document writes them, cell shading, merged cells
// spanning, vertical alignment, and nested tables inside their cells;
// pictures become image resources ("rtfimage:N") shown at their goal size. Qt draws
// no tab leaders, bar tabs, paragraph borders, double or thick underlines: leaders, bar tabs and
// borders are left out, and double and thick underlines are drawn single. List items become QTextList
// items, one list per level, with a marker of our own where Qt has no style for the document's
// (lists.h). A hyperlink's text carries its target as an anchor (QTextCharFormat::anchorHref),
// which nothing here follows; footnotes and then endnotes come after the body, behind a horizontal rule,
// each note in paragraphs of its own. Text in a symbol font (Symbol, Wingdings and the like) comes as the
// Unicode characters it shows and is drawn in the default font, not the symbol font. Properties the
// document does not set are left unset, so the widget's defaults show through. A document whose
// formatting would make it taller than Qt can lay out (millions of pixels of spacing, characters
// of thousands of points) keeps its text, but past that point in plain size and spacing
// (height.h).
bool readRtfInto(QTextDocument *document, QByteArrayView rtf, QString *error = nullptr);

} // namespace rtfqt
