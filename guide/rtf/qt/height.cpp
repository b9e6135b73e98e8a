// The height bound of the Qt builder: for each block, an upper bound of the height Qt can give it,
// beside what the same block takes as plain 12-point text; the excess is added up in document order,
// and the blocks past the budget are flattened to plain text.
#include "height.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <vector>

namespace rtfqt {

namespace {

// What formatting may add before blocks are flattened, in pixels. Plain text is allowed a line for
// every character (one character a line in the narrowest cells), so a document of up to some
// 100,000 characters stays below QT_LAYOUT_LIMIT whatever its formatting.
constexpr double EXTRA_BUDGET = 3000000;
constexpr double PLAIN_POINTS = 12;
// A line is taken as at most this many times its font's size high: ascent, descent and leading of
// the tallest fallback faces, and a superscript raised above them, stay below it. Text raised by
// \up moves within its line, which Qt does not make taller for it.
constexpr double LINE_FACTOR = 3;
// Padding and borders above and below a cell's content that count as plain; a flattened cell keeps
// at most a quarter of it on each of the four.
constexpr double CELL_ALLOWANCE = 16;
constexpr double FLAT_CELL_SIDE = CELL_ALLOWANCE / 4;

double length(double value)
{
    return std::isfinite(value) ? std::max(value, 0.0) : 0.0;
}

class HeightBound {
public:
    explicit HeightBound(const QTextDocument &document)
    {
        double dpi = 96;
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            dpi = std::max(dpi, screen->logicalDotsPerInchY());
        m_pixelsPerPoint = dpi / 72;
        const QFont font = document.defaultFont();
        m_defaultEm = font.pointSizeF() > 0 ? font.pointSizeF() * m_pixelsPerPoint : std::max(font.pixelSize(), 0);
        m_plainEm = std::max(PLAIN_POINTS * m_pixelsPerPoint, m_defaultEm);
    }

    double plainLine() const { return LINE_FACTOR * m_plainEm; }
    double plainPoints() const { return m_plainEm / m_pixelsPerPoint; }

    // The most a line holding a character of this format can take.
    double line(const QTextCharFormat &format) const
    {
        const double em = format.hasProperty(QTextFormat::FontPointSize) ? length(format.fontPointSize()) * m_pixelsPerPoint : m_defaultEm;
        return LINE_FACTOR * em;
    }

    // At most the height of `block`, counting each character as a line of its own.
    double of(const QTextBlock &block) const
    {
        const QTextBlockFormat format = block.blockFormat();
        double lines = line(block.charFormat());   // the line of the block's end, and a list's marker
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat chars = fragment.charFormat();
            const double each = chars.isImageFormat() ? length(chars.toImageFormat().height()) : line(chars);
            lines += fragment.length() * each;
        }
        double proportion = 1;
        double perLine = 0;
        switch (format.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            proportion = std::max(1.0, length(format.lineHeight()) / 100);
            break;
        case QTextBlockFormat::FixedHeight:
        case QTextBlockFormat::MinimumHeight:
        case QTextBlockFormat::LineDistanceHeight:
            perLine = length(format.lineHeight());
            break;
        default:
            break;
        }
        double height = length(format.topMargin()) + length(format.bottomMargin()) + lines * proportion + block.length() * perLine;
        const QTextCharFormat start = block.charFormat();
        if (start.isTableCellFormat()) {
            const QTextTableCellFormat cell = start.toTableCellFormat();
            height += length(cell.topPadding()) + length(cell.bottomPadding()) + length(cell.topBorder()) + length(cell.bottomBorder());
        }
        return height;
    }

    double plain(const QTextBlock &block) const
    {
        return block.length() * plainLine() + (block.charFormat().isTableCellFormat() ? CELL_ALLOWANCE : 0);
    }

private:
    double m_pixelsPerPoint = 96.0 / 72;
    double m_defaultEm = 0;   // pixels: the size of characters that set none
    double m_plainEm = 0;
};

// Gives `format` at most the plain size, or as a picture at most a plain line high.
// Returns whether it changed.
bool flattenChars(QTextCharFormat &format, const HeightBound &bound)
{
    if (format.isImageFormat()) {
        QTextImageFormat image = format.toImageFormat();
        const double height = length(image.height());
        if (height <= bound.plainLine())
            return false;
        const double scale = bound.plainLine() / height;
        image.setWidth(length(image.width()) * scale);
        image.setHeight(bound.plainLine());
        format = image;
        return true;
    }
    if (!format.hasProperty(QTextFormat::FontPointSize) || format.fontPointSize() <= bound.plainPoints())
        return false;
    format.setFontPointSize(bound.plainPoints());
    return true;
}

// Leaves the block's text and pictures as they are, without the height their formatting adds.
void flatten(const QTextBlock &block, const HeightBound &bound)
{
    QTextCursor cursor(block);
    QTextBlockFormat format = block.blockFormat();
    for (const int property : {QTextFormat::BlockTopMargin, QTextFormat::BlockBottomMargin, QTextFormat::LineHeight, QTextFormat::LineHeightType})
        format.clearProperty(property);
    cursor.setBlockFormat(format);

    struct Change {
        int position;
        int length;
        QTextCharFormat format;
    };
    std::vector<Change> changes;   // made after the walk, which they would disturb
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        QTextCharFormat chars = fragment.charFormat();
        if (flattenChars(chars, bound))
            changes.push_back({fragment.position(), fragment.length(), chars});
    }
    for (const Change &change : changes) {
        QTextCursor range = cursor;
        range.setPosition(change.position);
        range.setPosition(change.position + change.length, QTextCursor::KeepAnchor);
        range.setCharFormat(change.format);
    }

    // The first block of a table cell holds the cell's format as its character format.
    QTextCharFormat start = block.charFormat();
    const bool changed = flattenChars(start, bound);
    if (start.isTableCellFormat()) {
        QTextTableCellFormat cell = start.toTableCellFormat();
        cell.setTopPadding(std::min(length(cell.topPadding()), FLAT_CELL_SIDE));
        cell.setBottomPadding(std::min(length(cell.bottomPadding()), FLAT_CELL_SIDE));
        cell.setTopBorder(std::min(length(cell.topBorder()), FLAT_CELL_SIDE));
        cell.setBottomBorder(std::min(length(cell.bottomBorder()), FLAT_CELL_SIDE));
        if (QTextTable *table = cursor.currentTable())
            table->cellAt(block.position()).setFormat(cell);
    } else if (changed) {
        cursor.setBlockCharFormat(start);
    }
}

} // namespace

void boundHeight(QTextDocument *document)
{
    const HeightBound bound(*document);
    double extra = 0;
    bool over = false;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const double more = std::max(0.0, bound.of(block) - bound.plain(block));
        over = over || extra + more > EXTRA_BUDGET;
        if (!over)
            extra += more;
        else if (more > 0)
            flatten(block, bound);
    }
}

} // namespace rtfqt
