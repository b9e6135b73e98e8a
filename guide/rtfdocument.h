// Fills a QTextDocument from a document in Rich Text Format, through the project's own RTF reader
// (guide/rtf/). This is the only place where the reader meets Qt.
#pragma once

#include <QByteArrayView>
#include <QString>

class QTextDocument;

// Replaces the whole content of `document` with the text and formatting of the RTF bytes in `rtf`.
// Returns true when the document was read to its end. On a bad document returns false, sets `*error`
// (when given) to a one-line message with the byte offset where reading stopped, and still leaves in
// `document` whatever could be read before that point. Never throws; any input is safe.
//
// Character formatting becomes QTextCharFormat (font family with a style hint from the font table's
// family, point size, bold, italic, underline, strike-out, colours from the colour table, super- and
// subscript); paragraph formatting becomes QTextBlockFormat (alignment, indents and spacing, twips
// converted to pixels at 96 per inch); tables become QTextTable; pictures become image resources
// ("rtfimage:N") shown at their goal size. Properties the document does not set are left unset, so
// the widget's defaults show through.
bool readRtfInto(QTextDocument *document, QByteArrayView rtf, QString *error = nullptr);
