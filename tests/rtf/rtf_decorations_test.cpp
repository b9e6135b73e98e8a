// What the description box draws over Qt's drawing (rtfdecorations.h), checked on the pixels of
// documents drawn offscreen at the box's text width as a page (624 pixels, Letter with 1-inch
// margins), and the layout facts behind the table cells and floating pictures.
#include "rtfdecorations.h"
#include "rtfdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr qreal PAGE_WIDTH = 624;

QByteArray writerDocument(const char *name)
{
    QFile file(QStringLiteral(RTF_WRITERS "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A document read and laid out at the page's width, and drawn as the box draws it.
class Drawn : public testing::Test {
protected:
    void draw(const QByteArray &rtf, bool decorations = true)
    {
        ASSERT_FALSE(rtf.isEmpty());
        QString error;
        EXPECT_TRUE(rtfqt::readRtfInto(&m_document, rtf, &error)) << error.toStdString();
        m_document.setTextWidth(PAGE_WIDTH);
        const QSizeF size = m_document.size();
        m_image = QImage(size.toSize(), QImage::Format_RGB32);
        m_image.fill(Qt::white);
        QPainter painter(&m_image);
        m_document.drawContents(&painter);
        if (decorations)
            rtfqt::drawDecorations(&painter, &m_document, QRectF(QPointF(0, 0), size));
    }

    // The first block whose text starts with `start`.
    QTextBlock block(const QString &start) const
    {
        for (QTextBlock b = m_document.begin(); b.isValid(); b = b.next()) {
            if (b.text().startsWith(start))
                return b;
        }
        ADD_FAILURE() << "no block " << start.toStdString();
        return QTextBlock();
    }

    QRectF bounds(const QTextBlock &b) const { return m_document.documentLayout()->blockBoundingRect(b); }

    bool ink(int x, int y) const
    {
        return m_image.valid(x, y) && qGray(m_image.pixel(x, y)) < 160;
    }

    // Whether row `y` is ink over nine tenths of the columns from x0 to x1.
    bool inkRow(int y, int x0, int x1) const
    {
        int count = 0;
        for (int x = x0; x < x1; ++x)
            count += ink(x, y) ? 1 : 0;
        return x1 > x0 && count * 10 >= (x1 - x0) * 9;
    }

    // The runs of such rows from y0 to y1: each a line drawn across, as {first row, rows}.
    std::vector<std::pair<int, int>> lines(int y0, int y1, int x0, int x1) const
    {
        std::vector<std::pair<int, int>> runs;
        for (int y = y0; y < y1; ++y) {
            if (!inkRow(y, x0, x1))
                continue;
            if (!runs.empty() && runs.back().first + runs.back().second == y)
                ++runs.back().second;
            else
                runs.push_back({y, 1});
        }
        return runs;
    }

    QTextDocument m_document;
    QImage m_image;
};

// ---- paragraph borders

struct BoxCase {
    const char *name;
    const char *file;
    const char *first;       // the first and last paragraphs in the box
    const char *last;
    int lines;               // lines across above and below, together
};

// How far from its text a box's lines are looked for: more than any of these boxes' room, less
// than a line.
constexpr int BAND = 14;

const BoxCase BOX_CASES[] = {
    {"SingleBoxAroundOneParagraph", "lo-para-border.rtf", "Párrafo con borde", "Párrafo con borde", 2},
    {"DoubleTopAndBottomAroundTwoParagraphs", "hand-decorations.rtf", "Primer", "Segundo", 4},
    {"ThickBoxAroundOneParagraph", "hand-decorations.rtf", "Borde grueso", "Borde grueso", 2},
};

class Boxes : public Drawn, public testing::WithParamInterface<BoxCase> {};

TEST_P(Boxes, DrawLinesAboveAndBelowTheirParagraphsAndNoneBetween)
{
    const BoxCase &row = GetParam();
    draw(writerDocument(row.file));
    const QRectF first = bounds(block(QString::fromUtf8(row.first)));
    const QRectF last = bounds(block(QString::fromUtf8(row.last)));
    const int x0 = static_cast<int>(first.left()) + 20;
    const int x1 = static_cast<int>(first.right()) - 20;
    // Searched from the blocks before and after: the room the box takes is outside its text.
    const std::vector<std::pair<int, int>> above = lines(static_cast<int>(first.top()) - BAND, static_cast<int>(first.top()), x0, x1);
    const std::vector<std::pair<int, int>> below = lines(static_cast<int>(last.bottom()), static_cast<int>(last.bottom()) + BAND, x0, x1);
    EXPECT_EQ(above.size() + below.size(), static_cast<std::size_t>(row.lines));
    EXPECT_EQ(above.size(), below.size());
    EXPECT_TRUE(lines(static_cast<int>(first.top()), static_cast<int>(last.bottom()), x0, x1).empty());
}

INSTANTIATE_TEST_SUITE_P(Writers, Boxes, testing::ValuesIn(BOX_CASES), [](const auto &info) { return std::string(info.param.name); });

TEST_F(Drawn, ThickBorderIsTwiceAsWideAsItsWidthAndInItsColour)
{
    draw(writerDocument("hand-decorations.rtf"));
    const QRectF text = bounds(block(QStringLiteral("Borde grueso")));
    const auto above = lines(static_cast<int>(text.top()) - BAND, static_cast<int>(text.top()), static_cast<int>(text.left()) + 20,
                             static_cast<int>(text.right()) - 20);
    ASSERT_EQ(above.size(), 1u);
    EXPECT_GE(above.front().second, 4);   // \brdrw30: 2 pixels, twice
    const QColor colour = m_image.pixelColor(static_cast<int>(text.center().x()), above.front().first + 1);
    EXPECT_GT(colour.red(), 150);
    EXPECT_LT(colour.green(), 60);
}

// Without the painter Qt draws none of it: the lines above are the decorations' own.
TEST_F(Drawn, QtAloneDrawsNoParagraphBorder)
{
    draw(writerDocument("lo-para-border.rtf"), false);
    const QRectF text = bounds(block(QStringLiteral("Párrafo con borde")));
    EXPECT_TRUE(lines(static_cast<int>(text.top()) - 20, static_cast<int>(text.top()), static_cast<int>(text.left()) + 20,
                      static_cast<int>(text.right()) - 20)
                    .empty());
}

// Damaged widths and spaces are bounded: the text keeps its place on the page.
TEST_F(Drawn, HugeBorderWidthAndSpaceAreBounded)
{
    draw(QByteArrayLiteral("{\\rtf1 \\pard\\box\\brdrs\\brdrw2000000000\\brsp2000000000 Texto\\par}"));
    const QTextBlock text = block(QStringLiteral("Texto"));
    EXPECT_LT(text.blockFormat().topMargin(), 60);
    EXPECT_LT(text.blockFormat().leftMargin(), 60);
    EXPECT_EQ(m_document.toPlainText(), QStringLiteral("Texto"));
}

// ---- underlines

struct UnderlineCase {
    const char *name;
    const char *file;
    const char *paragraph;
    const char *words;       // the underlined words, from the paragraph's start
    std::size_t lines;       // separate lines under them
    int thickest;            // rows of the thickest of them, at least
};

const UnderlineCase UNDERLINE_CASES[] = {
    {"SingleIsOneLine", "lo-underline.rtf", "subrayado simple", "subrayado simple", 1, 1},
    {"DoubleIsTwoLines", "lo-underline.rtf", "subrayado doble", "subrayado doble", 2, 1},
    {"ThickIsOneLineOfTwoRows", "lo-underline.rtf", "subrayado grueso", "subrayado grueso", 1, 2},
};

class Underlines : public Drawn, public testing::WithParamInterface<UnderlineCase> {};

TEST_P(Underlines, AreDrawnAsTheirStyleSays)
{
    const UnderlineCase &row = GetParam();
    draw(writerDocument(row.file));
    const QTextBlock b = block(QString::fromUtf8(row.paragraph));
    const QTextLine line = b.layout()->lineAt(0);
    const QPointF origin = bounds(b).topLeft();
    const int x0 = static_cast<int>(origin.x() + line.cursorToX(0)) + 2;
    const int x1 = static_cast<int>(origin.x() + line.cursorToX(static_cast<int>(QString::fromUtf8(row.words).size()))) - 2;
    const int baseline = static_cast<int>(origin.y() + line.y() + line.ascent());
    const auto found = lines(baseline, static_cast<int>(origin.y() + line.y() + line.height()) + 3, x0, x1);
    ASSERT_EQ(found.size(), row.lines);
    int thickest = 0;
    for (const auto &run : found)
        thickest = std::max(thickest, run.second);
    EXPECT_GE(thickest, row.thickest);
}

INSTANTIATE_TEST_SUITE_P(Writers, Underlines, testing::ValuesIn(UNDERLINE_CASES), [](const auto &info) { return std::string(info.param.name); });

// ---- tabs

// The dots between a heading and its page number: separate marks along the tab's span.
TEST_F(Drawn, DotLeaderFillsTheRightTabsSpan)
{
    for (const auto &[file, heading] : {std::pair{"lo-tabs.rtf", "Capítulo uno"}, std::pair{"hand-decorations.rtf", "Capítulo primero"}}) {
        draw(writerDocument(file));
        const QTextBlock b = block(QString::fromUtf8(heading));
        const int tab = static_cast<int>(b.text().indexOf(QLatin1Char('\t')));
        ASSERT_GT(tab, 0);
        const QTextLine line = b.layout()->lineAt(0);
        const QPointF origin = bounds(b).topLeft();
        const int x0 = static_cast<int>(origin.x() + line.cursorToX(tab));
        const int x1 = static_cast<int>(origin.x() + line.cursorToX(tab + 1));
        // Inside the line: the edge of a box above may touch its first row.
        const int y0 = static_cast<int>(origin.y() + line.y()) + 2;
        int marks = 0;
        bool inMark = false;
        for (int x = x0; x < x1; ++x) {
            bool any = false;
            for (int y = y0; y < y0 + static_cast<int>(line.height()) - 3; ++y)
                any = any || ink(x, y);
            marks += any && !inMark ? 1 : 0;
            inMark = any;
        }
        EXPECT_GE(marks, 10) << file;
        EXPECT_GT(x1 - x0, 300) << file;   // the stop is near the right margin
    }
}

TEST_F(Drawn, UnderlineLeaderIsALineAcrossTheTab)
{
    draw(writerDocument("lo-tabs.rtf"));
    const QTextBlock b = block(QStringLiteral("Firma"));
    const QTextLine line = b.layout()->lineAt(0);
    const QPointF origin = bounds(b).topLeft();
    const int tab = static_cast<int>(b.text().indexOf(QLatin1Char('\t')));
    const auto found = lines(static_cast<int>(origin.y() + line.y()), static_cast<int>(origin.y() + line.y() + line.height()) + 2,
                             static_cast<int>(origin.x() + line.cursorToX(tab)) + 2,
                             static_cast<int>(origin.x() + line.cursorToX(tab + 1)) - 2);
    EXPECT_EQ(found.size(), 1u);
}

TEST_F(Drawn, BarTabIsAVerticalLineAtItsPosition)
{
    draw(writerDocument("hand-decorations.rtf"));
    const QTextBlock b = block(QStringLiteral("Barra"));
    const QRectF rect = bounds(b);
    // \tb2880: two inches from the margin.
    const int x = static_cast<int>(rect.left() + 192);
    int rows = 0;
    for (int y = static_cast<int>(rect.top()); y < static_cast<int>(rect.bottom()); ++y)
        rows += ink(x, y) || ink(x + 1, y) ? 1 : 0;
    EXPECT_GE(rows, static_cast<int>(rect.height()) - 2);
    // Nothing of the line is text: the paragraph's characters are as written.
    EXPECT_EQ(b.text(), QStringLiteral("Barra\ttras la barra"));
}

// ---- table cells and floating pictures

TEST_F(Drawn, RowIsAtLeastAsTallAsItsHeightAndCellTextStartsPastItsPadding)
{
    draw(writerDocument("hand-decorations.rtf"));
    const QTextBlock padded = block(QStringLiteral("Relleno"));
    auto *table = qobject_cast<QTextTable *>(m_document.frameAt(padded.position()));
    ASSERT_NE(table, nullptr);
    const QRectF tableRect = m_document.documentLayout()->frameBoundingRect(table);
    // \trrh1080: three quarters of an inch.
    EXPECT_GE(tableRect.height(), 72 - 0.5);
    // Word's \clpadt720 is the left side: half an inch before the text; the next cell, two inches
    // on, has only the row's gap.
    const qreal tableLeft = m_document.documentMargin();
    EXPECT_GE(bounds(padded).left() - tableLeft, 48);
    EXPECT_LT(bounds(padded).left() - tableLeft, 52);
    EXPECT_LT(bounds(block(QStringLiteral("Alto"))).left() - tableLeft, 192 + 12);
}

TEST_F(Drawn, VerticallyAlignedCellsKeepTheirPlacesInATallRow)
{
    draw(writerDocument("lo-table-valign.rtf"));
    const QRectF top = bounds(block(QStringLiteral("Arriba")));
    const QRectF middle = bounds(block(QStringLiteral("Centro")));
    const QRectF bottom = bounds(block(QStringLiteral("Abajo")));
    auto *table = qobject_cast<QTextTable *>(m_document.frameAt(block(QStringLiteral("Arriba")).position()));
    ASSERT_NE(table, nullptr);
    const QRectF tableRect = m_document.documentLayout()->frameBoundingRect(table);
    EXPECT_GE(tableRect.height(), 96 - 0.5);   // \trrh1440
    EXPECT_LT(top.top() - tableRect.top(), 10);
    EXPECT_LT(std::abs(middle.center().y() - tableRect.center().y()), 10);
    EXPECT_LT(tableRect.bottom() - bottom.bottom(), 14);
}

TEST_F(Drawn, TextAfterAFloatingPictureStartsRightOfIt)
{
    draw(writerDocument("lo-image-float.rtf"));
    const QTextBlock after = block(QStringLiteral("Fin."));
    const QRectF rect = bounds(after);
    const QTextLine line = after.layout()->lineAt(0);
    // The picture is 2160 twips wide (144 pixels); the line beside it starts past it.
    EXPECT_GE(rect.left() + line.x(), 144);
    // And beside it, not below: the picture is 96 pixels high.
    const QTextBlock before = block(QStringLiteral("Imagen"));
    EXPECT_LT(rect.top() - bounds(before).bottom(), 96);
}

} // namespace
