// Draws what QTextDocument's layout leaves out, over its own drawing: it walks the blocks the
// builder marked (decorations.h) and reads where Qt put their lines and characters. Paragraph
// borders are boxes around runs of paragraphs, tab leaders fill a tab's span with the leader's
// character, bar tabs are lines down their paragraph, and double and thick underlines get their
// second line next to Qt's single one.
#include "rtfdecorations.h"
#include "decorations.h"

#include "format.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>

namespace rtfqt {

namespace {

// Word offers borders of up to 6 points and a space of up to 31 points between a border and its
// text; anything beyond is a damaged document, drawn at these.
constexpr int MAX_BORDER_TWIPS = 120;
constexpr int MAX_BORDER_SPACE_TWIPS = 620;

struct Side {
    rtf::BorderStyle style = rtf::BorderStyle::None;
    qreal line = 0;     // the width of one line, pixels
    QColor color;
    qreal space = 0;    // between the border and the text, pixels

    bool drawn() const { return style != rtf::BorderStyle::None; }
    // The width the border takes across: a double border is two lines with a line's gap between.
    qreal width() const
    {
        if (!drawn())
            return 0;
        return style == rtf::BorderStyle::Double ? 3 * line : style == rtf::BorderStyle::Thick ? 2 * line : line;
    }
};

enum { TOP, LEFT, BOTTOM, RIGHT };

Side sideOf(const QVariantList &list, int side)
{
    Side result;
    if (list.size() != 16)
        return result;
    const int style = list.at(side * 4).toInt();
    if (style <= static_cast<int>(rtf::BorderStyle::None) || style > static_cast<int>(rtf::BorderStyle::Dashed))
        return result;
    result.style = static_cast<rtf::BorderStyle>(style);
    result.line = list.at(side * 4 + 1).toReal();
    result.color = list.at(side * 4 + 2).value<QColor>();
    result.space = list.at(side * 4 + 3).toReal();
    return result;
}

QVariantList sideList(const rtf::Border &border, const std::vector<rtf::Color> &colors)
{
    if (border.style == rtf::BorderStyle::None)
        return {0, 0.0, QColor(), 0.0};
    const qreal line = std::max<qreal>(1.0, pixels(std::clamp(border.width, 0, MAX_BORDER_TWIPS)));
    return {static_cast<int>(border.style), line, colorAt(colors, border.color, Qt::black),
            pixels(std::clamp(border.space, 0, MAX_BORDER_SPACE_TWIPS))};
}

// The frame and table cell a block is in: the paragraphs of one box share both.
struct Container {
    const QTextFrame *frame = nullptr;
    int row = -1;
    int column = -1;
    bool operator==(const Container &) const = default;
};

Container containerOf(const QTextDocument *document, const QTextBlock &block)
{
    Container container;
    container.frame = document->frameAt(block.position());
    if (const auto *table = qobject_cast<const QTextTable *>(container.frame)) {
        const QTextTableCell cell = table->cellAt(block.position());
        container.row = cell.row();
        container.column = cell.column();
    }
    return container;
}

// ---- paragraph borders

// The paragraphs of one box, as the painter gathers them: the box around their lines.
struct Box {
    QVariantList borders;
    Container container;
    QRectF text;        // the union of the lines' full widths, document coordinates
    bool open = false;
};

// A solid band, or a line of dots or dashes, across `band`, which runs along its longer side.
void fillBand(QPainter *painter, const QRectF &band, const Side &side)
{
    if (side.style != rtf::BorderStyle::Dotted && side.style != rtf::BorderStyle::Dashed) {
        painter->fillRect(band, side.color);
        return;
    }
    QPen pen(side.color, side.line, side.style == rtf::BorderStyle::Dotted ? Qt::DotLine : Qt::DashLine, Qt::FlatCap);
    painter->setPen(pen);
    const QPointF center = band.center();
    if (band.width() >= band.height())
        painter->drawLine(QPointF(band.left(), center.y()), QPointF(band.right(), center.y()));
    else
        painter->drawLine(QPointF(center.x(), band.top()), QPointF(center.x(), band.bottom()));
}

// Draws one side's border: `outer` is the band it takes across, a double border as two lines.
void drawSide(QPainter *painter, const QRectF &outer, const Side &side, bool horizontal)
{
    if (side.style != rtf::BorderStyle::Double) {
        fillBand(painter, outer, side);
        return;
    }
    if (horizontal) {
        fillBand(painter, QRectF(outer.left(), outer.top(), outer.width(), side.line), side);
        fillBand(painter, QRectF(outer.left(), outer.bottom() - side.line, outer.width(), side.line), side);
    } else {
        fillBand(painter, QRectF(outer.left(), outer.top(), side.line, outer.height()), side);
        fillBand(painter, QRectF(outer.right() - side.line, outer.top(), side.line, outer.height()), side);
    }
}

void drawBox(QPainter *painter, const Box &box)
{
    const Side top = sideOf(box.borders, TOP);
    const Side left = sideOf(box.borders, LEFT);
    const Side bottom = sideOf(box.borders, BOTTOM);
    const Side right = sideOf(box.borders, RIGHT);
    // The outer edges of the box: each border sits outside the text at its space.
    const qreal x0 = box.text.left() - (left.drawn() ? left.space + left.width() : 0);
    const qreal x1 = box.text.right() + (right.drawn() ? right.space + right.width() : 0);
    const qreal y0 = box.text.top() - (top.drawn() ? top.space + top.width() : 0);
    const qreal y1 = box.text.bottom() + (bottom.drawn() ? bottom.space + bottom.width() : 0);
    if (top.drawn())
        drawSide(painter, QRectF(x0, y0, x1 - x0, top.width()), top, true);
    if (bottom.drawn())
        drawSide(painter, QRectF(x0, y1 - bottom.width(), x1 - x0, bottom.width()), bottom, true);
    if (left.drawn())
        drawSide(painter, QRectF(x0, y0, left.width(), y1 - y0), left, false);
    if (right.drawn())
        drawSide(painter, QRectF(x1 - right.width(), y0, right.width(), y1 - y0), right, false);
}

// The area of a block's lines at their full width (the width the layout gave them, not only their
// text), in document coordinates; null when the block has no lines.
QRectF linesRect(const QTextBlock &block, const QPointF &origin)
{
    const QTextLayout *layout = block.layout();
    QRectF rect;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        rect |= QRectF(line.x(), line.y(), line.width(), line.height()).translated(origin);
    }
    return rect;
}

// ---- tab leaders and bar tabs

// The character a leader repeats; none for the two drawn as lines.
QChar leaderCharacter(rtf::TabLeader leader)
{
    switch (leader) {
    case rtf::TabLeader::Dots:
        return QLatin1Char('.');
    case rtf::TabLeader::MiddleDots:
        return QChar(0x00B7);
    case rtf::TabLeader::Hyphens:
        return QLatin1Char('-');
    case rtf::TabLeader::Equals:
        return QLatin1Char('=');
    case rtf::TabLeader::None:
    case rtf::TabLeader::Underline:
    case rtf::TabLeader::ThickLine:
        break;
    }
    return QChar();
}

QColor textColor(const QTextCharFormat &format)
{
    const QBrush brush = format.foreground();
    return brush.style() == Qt::NoBrush ? QColor(Qt::black) : brush.color();
}

// The format of the character at `position` in `block`.
QTextCharFormat formatAt(const QTextBlock &block, int position)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (position >= fragment.position() - block.position()
            && position < fragment.position() - block.position() + fragment.length())
            return fragment.charFormat();
    }
    return block.charFormat();
}

// Fills the span of a tab character from `x0` to `x1` on `line` with `leader`.
void drawLeader(QPainter *painter, const QTextDocument *document, const QTextLine &line, const QPointF &origin, qreal x0,
                qreal x1, rtf::TabLeader leader, const QTextCharFormat &format)
{
    const QFont font = format.font().resolve(document->defaultFont());
    const QFontMetricsF metrics(font);
    const qreal baseline = origin.y() + line.y() + line.ascent();
    const QColor color = textColor(format);
    if (leader == rtf::TabLeader::Underline || leader == rtf::TabLeader::ThickLine) {
        const qreal thickness = std::max<qreal>(1.0, metrics.lineWidth()) * (leader == rtf::TabLeader::ThickLine ? 2 : 1);
        painter->fillRect(QRectF(origin.x() + x0, baseline + metrics.underlinePos(), x1 - x0, thickness), color);
        return;
    }
    const QChar character = leaderCharacter(leader);
    const qreal advance = metrics.horizontalAdvance(character);
    if (character.isNull() || advance <= 0)
        return;
    // Whole characters, a little room kept on each side, ending at the tab's end as the text after it begins.
    const qreal room = x1 - x0 - advance / 2;
    const int count = static_cast<int>(std::floor(room / advance));
    if (count <= 0)
        return;
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(QPointF(origin.x() + x1 - advance / 4 - count * advance, baseline), QString(count, character));
}

void drawTabLeaders(QPainter *painter, const QTextDocument *document, const QTextBlock &block, const QPointF &origin)
{
    const QTextBlockFormat format = block.blockFormat();
    const QVariantList leaders = format.property(TAB_LEADERS_PROPERTY).toList();
    const QList<QTextOption::Tab> tabs = format.tabPositions();
    if (leaders.size() != tabs.size())
        return;
    const QString text = block.text();
    const QTextLayout *layout = block.layout();
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('\t'))
            continue;
        const QTextLine line = layout->lineForTextPosition(i);
        if (!line.isValid())
            continue;
        const qreal x0 = line.cursorToX(i);
        const qreal x1 = line.cursorToX(i + 1);
        if (x1 <= x0)
            continue;
        // A tab goes to the first stop past where it starts; Qt counts the stops from the line's start.
        for (int k = 0; k < tabs.size(); ++k) {
            if (line.x() + tabs.at(k).position > x0 + 0.5) {
                const auto leader = static_cast<rtf::TabLeader>(leaders.at(k).toInt());
                if (leader != rtf::TabLeader::None)
                    drawLeader(painter, document, line, origin, x0, x1, leader, formatAt(block, i));
                break;
            }
        }
    }
}

void drawBarTabs(QPainter *painter, const QTextBlock &block, const QPointF &origin)
{
    const QVariantList bars = block.blockFormat().property(BAR_TABS_PROPERTY).toList();
    const QTextLayout *layout = block.layout();
    if (bars.isEmpty() || layout->lineCount() == 0)
        return;
    const QTextLine first = layout->lineAt(0);
    const QTextLine last = layout->lineAt(layout->lineCount() - 1);
    for (const QVariant &bar : bars) {
        const qreal x = origin.x() + first.x() + bar.toReal();
        painter->fillRect(QRectF(x, origin.y() + first.y(), 1, last.y() + last.height() - first.y()), Qt::black);
    }
}

// ---- underlines

void drawUnderlines(QPainter *painter, const QTextDocument *document, const QTextBlock &block, const QPointF &origin)
{
    const QTextLayout *layout = block.layout();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        const auto extra = static_cast<UnderlineExtra>(format.intProperty(UNDERLINE_EXTRA_PROPERTY));
        if (extra == UnderlineExtra::None)
            continue;
        const QFontMetricsF metrics(format.font().resolve(document->defaultFont()));
        const qreal thickness = std::max<qreal>(1.0, metrics.lineWidth());
        QColor color = format.underlineColor();
        if (!color.isValid())
            color = textColor(format);
        const int start = fragment.position() - block.position();
        const int end = start + fragment.length();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int from = std::max(start, line.textStart());
            const int to = std::min(end, line.textStart() + line.textLength());
            if (from >= to)
                continue;
            const qreal x0 = line.cursorToX(from);
            const qreal x1 = line.cursorToX(to);
            // Qt draws its line from the row at the baseline plus the font's underline position,
            // rounded up; the second line of a double one leaves a line's width between the two.
            const qreal qtLine = std::round(origin.y() + line.y() + line.ascent()) + std::ceil(metrics.underlinePos());
            const qreal y = qtLine + std::round(thickness) * (extra == UnderlineExtra::SecondLine ? 2 : 1);
            if (format.underlineStyle() == QTextCharFormat::SingleUnderline || extra == UnderlineExtra::SecondLine) {
                painter->fillRect(QRectF(origin.x() + std::min(x0, x1), std::round(y), std::abs(x1 - x0), std::round(thickness)), color);
            } else {
                Qt::PenStyle style = Qt::DashLine;
                if (format.underlineStyle() == QTextCharFormat::DotLine)
                    style = Qt::DotLine;
                else if (format.underlineStyle() == QTextCharFormat::DashDotLine)
                    style = Qt::DashDotLine;
                else if (format.underlineStyle() == QTextCharFormat::DashDotDotLine)
                    style = Qt::DashDotDotLine;
                painter->setPen(QPen(color, thickness, style, Qt::FlatCap));
                painter->drawLine(QPointF(origin.x() + x0, y + thickness / 2), QPointF(origin.x() + x1, y + thickness / 2));
            }
        }
    }
}

bool hasUnderlineExtra(const QTextBlock &block)
{
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().hasProperty(UNDERLINE_EXTRA_PROPERTY))
            return true;
    }
    return false;
}

} // namespace

QVariant bordersProperty(const rtf::ParagraphBorders &borders, const std::vector<rtf::Color> &colors)
{
    QVariantList list;
    for (const rtf::Border *border : {&borders.top, &borders.left, &borders.bottom, &borders.right})
        list << sideList(*border, colors);
    return list;
}

// The room a box takes above its first paragraph.
qreal topRoom(const QTextBlock &block)
{
    const Side top = sideOf(block.blockFormat().property(PARAGRAPH_BORDERS_PROPERTY).toList(), TOP);
    return top.drawn() ? top.space + top.width() : 0;
}

void makeRoomForBorders(QTextDocument *document)
{
    // Qt lets the space below a block and above the next overlap, the larger one counting: a box's
    // room is added on top of the larger one. `shared` is a box's first block whose room above the
    // box before it has already taken.
    QTextBlock shared;
    QTextBlock block = document->begin();
    while (block.isValid()) {
        const QVariant borders = block.blockFormat().property(PARAGRAPH_BORDERS_PROPERTY);
        if (!borders.isValid()) {
            block = block.next();
            continue;
        }
        // The run of paragraphs that share this box.
        const Container container = containerOf(document, block);
        QTextBlock last = block;
        while (last.next().isValid() && last.next().blockFormat().property(PARAGRAPH_BORDERS_PROPERTY) == borders
               && containerOf(document, last.next()) == container)
            last = last.next();
        const QVariantList list = borders.toList();
        const Side top = sideOf(list, TOP);
        const Side left = sideOf(list, LEFT);
        const Side bottom = sideOf(list, BOTTOM);
        const Side right = sideOf(list, RIGHT);
        const QTextBlock previous = block.previous();
        const QTextBlock next = last.next();
        const bool previousNear = previous.isValid() && containerOf(document, previous) == container;
        const bool nextNear = next.isValid() && containerOf(document, next) == container;
        for (QTextBlock each = block;; each = each.next()) {
            QTextBlockFormat format = each.blockFormat();
            if (each == block && top.drawn()) {
                const qreal above = previousNear && block != shared ? std::max(format.topMargin(), previous.blockFormat().bottomMargin())
                                                                     : format.topMargin();
                format.setTopMargin(above + top.space + top.width());
            }
            if (each == last && bottom.drawn()) {
                const qreal below = nextNear ? std::max(format.bottomMargin(), next.blockFormat().topMargin()) : format.bottomMargin();
                const qreal nextRoom = nextNear ? topRoom(next) : 0;
                format.setBottomMargin(below + bottom.space + bottom.width() + nextRoom);
                if (nextRoom > 0)
                    shared = next;
            }
            // The text keeps its indent while the border fits in it, and moves in when it does not.
            const qreal leftRoom = format.leftMargin() + std::min<qreal>(0, format.textIndent());
            if (left.drawn())
                format.setLeftMargin(format.leftMargin() + std::max<qreal>(0, left.space + left.width() - leftRoom));
            if (right.drawn())
                format.setRightMargin(std::max(format.rightMargin(), right.space + right.width()));
            QTextCursor(each).setBlockFormat(format);
            if (each == last)
                break;
        }
        block = next;
    }
}

void drawDecorations(QPainter *painter, const QTextDocument *document, const QRectF &clip)
{
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    painter->save();
    Box box;
    const auto closeBox = [&]() {
        if (box.open && box.text.isValid())
            drawBox(painter, box);
        box = Box();
    };
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        const bool bordered = format.hasProperty(PARAGRAPH_BORDERS_PROPERTY);
        const bool marked = bordered || format.hasProperty(TAB_LEADERS_PROPERTY) || format.hasProperty(BAR_TABS_PROPERTY)
                            || hasUnderlineExtra(block);
        if (!bordered)
            closeBox();
        if (!marked || !block.isVisible() || !block.layout())
            continue;
        // The layout's own coordinates start at the top left corner of this rectangle.
        const QRectF bounds = layout->blockBoundingRect(block);
        const QPointF origin = bounds.topLeft();
        if (bordered) {
            const QVariantList borders = format.property(PARAGRAPH_BORDERS_PROPERTY).toList();
            const Container container = containerOf(document, block);
            if (box.open && !(box.borders == borders && box.container == container))
                closeBox();
            if (!box.open) {
                box.open = true;
                box.borders = borders;
                box.container = container;
            }
            box.text |= linesRect(block, origin);
        }
        if (!bounds.intersects(clip))
            continue;
        drawUnderlines(painter, document, block, origin);
        drawTabLeaders(painter, document, block, origin);
        drawBarTabs(painter, block, origin);
    }
    closeBox();
    painter->restore();
}

} // namespace rtfqt
