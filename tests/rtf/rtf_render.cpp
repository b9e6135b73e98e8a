// Draws an RTF document as the description box would hold it: read through rtfqt::readRtfInto() and
// painted with QTextDocument::drawContents into a PNG, to be looked at beside another reader's
// rendering. usage: rtf_render IN.rtf OUT.png [WIDTH_PX]   (offscreen platform)
#include "rtfdocument.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: rtf_render IN.rtf OUT.png [WIDTH_PX]\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "rtf_render: cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument document;
    QString error;
    if (!rtfqt::readRtfInto(&document, file.readAll(), &error))
        std::fprintf(stderr, "rtf_render: %s\n", qPrintable(error));
    // Letter with 1-inch margins at 96 dpi: a text width of 624 pixels.
    document.setTextWidth(argc > 3 ? QString::fromLocal8Bit(argv[3]).toDouble() : 624);
    const QSizeF size = document.size();
    QImage image(size.toSize().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    document.drawContents(&painter);
    painter.end();
    return image.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
