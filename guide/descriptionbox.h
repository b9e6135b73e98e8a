// The guide's description box: a read-only QTextEdit that draws, over Qt's drawing of its
// document, what Qt's text layout leaves out of a document the RTF builder filled (rtfdecorations.h).
#pragma once

#include <QTextEdit>

class DescriptionBox : public QTextEdit
{
    Q_OBJECT

public:
    explicit DescriptionBox(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
