// Fuzz target: any bytes through the Qt builder into a QTextDocument, laid out at the description
// box's width and its first screenful drawn with its decorations, as the guide shows it; checks what
// the builder promises (an error message exactly when reading failed, the reader's own; tables
// nested no deeper than the builder keeps them, each one that Qt's grid can hold; every picture a
// loaded image shown at a positive size; a height Qt can lay out).
#include "rtfdecorations.h"
#include "rtfdocument.h"
#include "height.h"
#include "rtfreader.h"
#include "rtfunits.h"
#include "tables.h"
#include "qt_fuzz_setup.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int BOX_WIDTH = rtfqt::DESCRIPTION_BOX_WIDTH / rtf::TWIPS_PER_PIXEL;
constexpr int BOX_HEIGHT = rtfqt::DESCRIPTION_BOX_HEIGHT / rtf::TWIPS_PER_PIXEL;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Reports nothing: only the result of reading counts.
class Ignoring : public rtf::Handler {
public:
    int text(std::string_view, const rtf::CharProps &) override { return 0; }
    int paragraphEnd(const rtf::ParaProps &) override { return 0; }
};

// Qt's table keeps its cells in the document's order and lays them out on its grid row by row, each
// at the first free place. A cell that would reach past the end of its row or over another, or a
// place that no cell fills, is a table that some operation left broken: Qt's grid then writes past
// its own array, and Qt is not instrumented, so the sanitizer sees that only later, if ever, as a
// damaged heap with no input to show. The cells are read from their own marks, not from Qt's grid.
void checkTableGrid(const QTextTable *table)
{
    const int columns = table->format().columns();
    check(columns > 0);
    std::vector<std::pair<int, int>> spans;   // rows and columns of each cell, in order
    // A block's character format is its separator's, so the first block of a cell has the cell's own.
    for (QTextBlock block = table->document()->findBlock(table->firstPosition());
         block.isValid() && block.position() <= table->lastPosition(); block = block.next()) {
        const QTextCharFormat format = block.charFormat();
        if (format.objectType() == QTextFormat::TableCellObject && format.objectIndex() == table->objectIndex())
            spans.emplace_back(format.tableCellRowSpan(), format.tableCellColumnSpan());
    }
    // Qt's grid starts with as many whole rows as the cells fill, and grows for cells reaching below.
    const std::size_t width = static_cast<std::size_t>(columns);
    std::vector<bool> taken((spans.size() + width - 1) / width * width, false);
    std::size_t place = 0;
    for (const auto &[rows, cellColumns] : spans) {
        check(rows >= 1 && cellColumns >= 1);
        while (place < taken.size() && taken[place])
            ++place;
        const std::size_t row = place / width;
        const std::size_t column = place % width;
        check(column + static_cast<std::size_t>(cellColumns) <= width);
        taken.resize(std::max(taken.size(), (row + static_cast<std::size_t>(rows)) * width), false);
        for (std::size_t r = row; r < row + static_cast<std::size_t>(rows); ++r) {
            for (std::size_t c = column; c < column + static_cast<std::size_t>(cellColumns); ++c) {
                check(!taken[r * width + c]);
                taken[r * width + c] = true;
            }
        }
    }
    check(std::all_of(taken.begin(), taken.end(), [](bool filled) { return filled; }));
}

void checkFrame(const QTextDocument &document, const QTextFrame *frame, int tables)
{
    if (const auto *table = qobject_cast<const QTextTable *>(frame)) {
        check(++tables <= static_cast<int>(rtfqt::MAX_NESTED_TABLES));
        checkTableGrid(table);
    }
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (const QTextFrame *child = it.currentFrame()) {
            checkFrame(document, child, tables);
            continue;
        }
        const QTextBlock block = it.currentBlock();
        for (auto part = block.begin(); !part.atEnd(); ++part) {
            const QTextCharFormat format = part.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QTextImageFormat image = format.toImageFormat();
            check(std::isfinite(image.width()) && image.width() > 0 && std::isfinite(image.height()) && image.height() > 0);
            const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(image.name()));
            check(resource.canConvert<QImage>() && !resource.value<QImage>().isNull());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QTextDocument document;
    QString error = QStringLiteral("not set");
    const bool ok = rtfqt::readRtfInto(&document, input, &error);

    Ignoring ignoring;
    const rtf::Result result = rtf::read(std::string_view(input.data(), size), ignoring);
    check(ok == result.ok());
    check(ok ? error.isEmpty() : error == QString::fromStdString(rtf::describe(result)));

    checkFrame(document, document.rootFrame(), 0);

    document.setTextWidth(BOX_WIDTH);
    const QSizeF laidOut = document.documentLayout()->documentSize();
    check(std::isfinite(laidOut.width()) && laidOut.height() >= 0 && laidOut.height() < rtfqt::QT_LAYOUT_LIMIT);
    QImage screen(BOX_WIDTH, BOX_HEIGHT, QImage::Format_RGB32);
    screen.fill(Qt::white);
    QPainter painter(&screen);
    document.drawContents(&painter, QRectF(0, 0, BOX_WIDTH, BOX_HEIGHT));
    rtfqt::drawDecorations(&painter, &document, QRectF(0, 0, BOX_WIDTH, BOX_HEIGHT));
    painter.end();
    static_cast<void>(document.toPlainText());
    return 0;
}
