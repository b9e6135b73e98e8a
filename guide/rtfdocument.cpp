// placeholder until the reader lands: shows nothing and reports the document as unread
#include "rtfdocument.h"

#include <QTextDocument>

bool readRtfInto(QTextDocument *document, QByteArrayView, QString *error)
{
    document->clear();
    if (error)
        *error = QStringLiteral("RTF reader not built yet");
    return false;
}
