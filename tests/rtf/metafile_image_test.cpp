// Tests of the metafile drawing of the description box: a real WMF of vector shapes drawn through
// libwmf at its own size and at a given one, and data it cannot read giving a null image.
#include "metafileimage.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QSize>

#include <gtest/gtest.h>

namespace {

QByteArray readPicture(const char *name)
{
    QFile file(QString(RTF_PICTURE_DATA) + "/" + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// draw-shapes.wmf: a 2 by 1 cm rectangle, a gap of 1 cm and a 1 cm circle, filled in Draw's default
// blue. Its placeable header gives the page's size, 19 by 27.7 cm; libwmf spreads the drawing over
// whatever size it draws at.
bool isShapeBlue(QRgb pixel)
{
    return qBlue(pixel) > 180 && qRed(pixel) < 150 && qAlpha(pixel) == 255;
}

TEST(MetafileImage, DrawsTheShapesAtTheirOwnSize)
{
    const QImage image = rtfqt::renderWindowsMetafile(readPicture("draw-shapes.wmf"), QSize());
    ASSERT_FALSE(image.isNull());
    // The page at 96 dots per inch.
    EXPECT_NEAR(image.width(), 718, 2);
    EXPECT_NEAR(image.height(), 1046, 2);
    const int middle = image.height() / 2;
    EXPECT_TRUE(isShapeBlue(image.pixel(image.width() / 4, middle)));
    EXPECT_FALSE(isShapeBlue(image.pixel(image.width() * 5 / 8, middle)));
    EXPECT_TRUE(isShapeBlue(image.pixel(image.width() * 7 / 8, middle)));
}

TEST(MetafileImage, ScalesToTheSizeAsked)
{
    const QImage image = rtfqt::renderWindowsMetafile(readPicture("draw-shapes.wmf"), QSize(400, 50));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(400, 50));
    EXPECT_TRUE(isShapeBlue(image.pixel(100, 25)));
    EXPECT_FALSE(isShapeBlue(image.pixel(250, 25)));
}

TEST(MetafileImage, WithoutPlaceableHeader)
{
    // As RTF stores a WMF: the records alone, sized by their own window.
    const QImage image = rtfqt::renderWindowsMetafile(readPicture("draw-shapes.wmf").mid(22), QSize(200, 50));
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(isShapeBlue(image.pixel(50, 25)));
}

TEST(MetafileImage, UnreadableDataGivesANullImage)
{
    const QByteArray wmf = readPicture("draw-shapes.wmf");
    EXPECT_TRUE(rtfqt::renderWindowsMetafile(QByteArray(), QSize()).isNull());
    EXPECT_TRUE(rtfqt::renderWindowsMetafile(QByteArray("not a metafile at all"), QSize(10, 10)).isNull());
    EXPECT_TRUE(rtfqt::renderWindowsMetafile(wmf.left(30), QSize()).isNull());
    EXPECT_TRUE(rtfqt::renderWindowsMetafile(wmf, QSize(100000, 10)).isNull());
}

// libwmf sizes a buffer from the header's longest record; one claiming 2.4 GB, in a metafile of a
// few hundred bytes, is refused instead of allocated. The largest drawing there is still fits.
TEST(MetafileImage, MemoryIsBoundedButEnoughForTheLargestDrawing)
{
    QByteArray wmf = readPicture("draw-shapes.wmf").mid(22);
    ASSERT_GE(wmf.size(), 18);
    EXPECT_EQ(rtfqt::renderWindowsMetafile(wmf, QSize(4096, 4096)).size(), QSize(4096, 4096));
    const char longestRecord[] = {'\x9e', '\x01', '\xb6', '\x48'};   // 0x48b6019e words, at byte 12
    wmf.replace(12, 4, longestRecord, 4);
    EXPECT_TRUE(rtfqt::renderWindowsMetafile(wmf, QSize(200, 50)).isNull());
}

} // namespace
