// The description box paints its document as QTextEdit does, then the decorations on top, in the
// same scrolled coordinates.
#include "descriptionbox.h"

#include "rtfdecorations.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

DescriptionBox::DescriptionBox(QWidget *parent) : QTextEdit(parent) {}

void DescriptionBox::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    QPainter painter(viewport());
    const QPointF scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
    painter.translate(-scrolled);
    rtfqt::drawDecorations(&painter, document(), QRectF(event->rect()).translated(scrolled));
}
