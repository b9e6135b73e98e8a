// Tests of the Qt builder with symbol-font text: Word's Symbol, Wingdings and Wingdings 2 bullets
// reach the document as the Unicode characters they show, in runs that do not name the symbol font,
// and the fonts the guide ships draw each of them. Runs on the offscreen platform.
#include "rtfdocument.h"

#include <QFile>
#include <QGlyphRun>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>

#include <utility>

#include <gtest/gtest.h>

namespace {

class SymbolBullets : public testing::Test {
protected:
    void SetUp() override
    {
        QFile file(QStringLiteral(RTF_TEST_DATA "/writers/hand-symbol-bullets.rtf"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString error;
        ASSERT_TRUE(rtfqt::readRtfInto(&document, file.readAll(), &error)) << error.toStdString();
    }

    // The first fragment of the document whose text is `text`; an invalid one when there is none.
    QTextFragment fragment(const QString &text) const
    {
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                if (it.fragment().text() == text)
                    return it.fragment();
            }
        }
        return {};
    }

    QTextDocument document;
};

// The marks written as text and the fonts that wrote them; a list marker is followed by a tab in
// its own run. The • and ▪ bullets are drawn by Qt's own list styles instead (ListDisc, ListSquare).
const char *const MARKS[][2] = {
    {"➢\t", "Wingdings"}, {"✓\t", "Wingdings"}, {"☺", "Wingdings"}, {"α", "Symbol"},
};

TEST_F(SymbolBullets, MarksNameNoSymbolFontAndTheTextKeepsItsOwn)
{
    for (const auto &[text, style] : {std::pair{"Punto de Symbol", QTextListFormat::ListDisc}, std::pair{"Cuadrado", QTextListFormat::ListSquare}}) {
        const QTextFragment found = fragment(QString::fromUtf8(text));
        ASSERT_TRUE(found.isValid()) << text;
        const QTextList *list = document.findBlock(found.position()).textList();
        ASSERT_NE(list, nullptr) << text;
        EXPECT_EQ(list->format().style(), style) << text;
    }
    for (const auto &[mark, font] : MARKS) {
        const QTextFragment found = fragment(QString::fromUtf8(mark));
        ASSERT_TRUE(found.isValid()) << mark;
        EXPECT_FALSE(found.charFormat().fontFamilies().toStringList().contains(QString::fromUtf8(font))) << mark;
    }
    const QTextFragment item = fragment(QStringLiteral("Cuadrado"));
    ASSERT_TRUE(item.isValid());
    EXPECT_EQ(item.charFormat().fontFamilies().toStringList(), QStringList{QStringLiteral("Times New Roman")});
}

// Every character but the private-use one that no symbol font stands behind (and blanks) has a glyph
// in the fonts the guide ships: the symbol fonts' marks are characters that common fonts have.
TEST_F(SymbolBullets, EveryCharacterIsDrawnWithAGlyphOfItsOwn)
{
    document.setTextWidth(600);
    document.size();   // lays the document out
    int checked = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c.isSpace() || c.category() == QChar::Other_PrivateUse)
                continue;
            for (const QGlyphRun &run : block.layout()->glyphRuns(i, 1)) {
                for (const quint32 glyph : run.glyphIndexes())
                    EXPECT_NE(glyph, 0u) << QString(c).toStdString() << " has no glyph in " << run.rawFont().familyName().toStdString();
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
}

} // namespace
