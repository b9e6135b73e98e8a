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
bool readRtfInto(QTextDocument *document, QByteArrayView rtf, QString *error = nullptr);
