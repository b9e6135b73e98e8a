// Tests of the metafile drawing of the description box: a real WMF of vector shapes drawn through
// libwmf at its own size and at a given one, filled ellipses, and data it cannot read giving a null
// image.
#include "metafileimage.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QSize>

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>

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

// A WMF without placeable header, built record by record: a 200 by 100 window, a solid red brush,
// a black pen 2 units wide and one shape given by its record's function and its box.
QByteArray shapeMetafile(std::uint16_t function)
{
    QByteArray records;
    auto word = [&records](int value) {
        records.append(static_cast<char>(value & 0xFF));
        records.append(static_cast<char>(value >> 8 & 0xFF));
    };
    auto record = [&](std::uint16_t recordFunction, std::initializer_list<int> words) {
        const int size = 3 + static_cast<int>(words.size());
        word(size);
        word(0);
        word(recordFunction);
        for (const int w : words)
            word(w);
    };
    record(0x0103, {8});                       // META_SETMAPMODE, MM_ANISOTROPIC
    record(0x020B, {0, 0});                    // META_SETWINDOWORG
    record(0x020C, {100, 200});                // META_SETWINDOWEXT, height first
    record(0x02FC, {0, 0x00FF, 0x0000, 0});    // META_CREATEBRUSHINDIRECT: solid, red
    record(0x012D, {0});                       // META_SELECTOBJECT
    record(0x02FA, {0, 2, 0, 0x0000, 0x0000}); // META_CREATEPENINDIRECT: solid, 2 wide, black
    record(0x012D, {1});
    record(function, {90, 190, 10, 10});       // bottom, right, top, left
    record(0x0000, {});                        // META_EOF
    QByteArray wmf;
    const auto header = {1, 9, 0x0300};
    for (const int w : header) {
        wmf.append(static_cast<char>(w & 0xFF));
        wmf.append(static_cast<char>(w >> 8));
    }
    const int words = 9 + static_cast<int>(records.size() / 2);
    for (const int w : {words & 0xFFFF, words >> 16, 2, 8, 0, 0}) {   // size, objects, longest record, members
        wmf.append(static_cast<char>(w & 0xFF));
        wmf.append(static_cast<char>(w >> 8));
    }
    return wmf + records;
}

bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

bool isDark(QRgb pixel)
{
    return qRed(pixel) < 80 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

struct FilledShape {
    const char *name;
    std::uint16_t function;
};

void PrintTo(const FilledShape &shape, std::ostream *out)
{
    *out << shape.name;
}

class MetafileFilledShape : public testing::TestWithParam<FilledShape> {};

// The brush fills the shape's inside and the pen draws its edge. libwmf spreads the drawing's own
// extent, the shape's box, over the image.
TEST_P(MetafileFilledShape, IsFilledAndOutlined)
{
    const QImage image = rtfqt::renderWindowsMetafile(shapeMetafile(GetParam().function), QSize(200, 100));
    ASSERT_EQ(image.size(), QSize(200, 100));
    EXPECT_TRUE(isRed(image.pixel(100, 50)));
    EXPECT_TRUE(isRed(image.pixel(30, 50)));
    EXPECT_TRUE(isRed(image.pixel(100, 15)));
    bool edge = false;
    for (int x = 0; x < 8; ++x)
        edge = edge || isDark(image.pixel(x, 50));
    EXPECT_TRUE(edge);
}

INSTANTIATE_TEST_SUITE_P(Shapes, MetafileFilledShape,
                         testing::Values(FilledShape{"rectangle", 0x041B}, FilledShape{"ellipse", 0x0418}),
                         [](const testing::TestParamInfo<FilledShape> &info) { return std::string(info.param.name); });

TEST(MetafileImage, EllipseLeavesTheCornersOfItsBox)
{
    const QImage image = rtfqt::renderWindowsMetafile(shapeMetafile(0x0418), QSize(200, 100));
    ASSERT_FALSE(image.isNull());
    EXPECT_FALSE(isRed(image.pixel(8, 8)));
    EXPECT_FALSE(isRed(image.pixel(191, 91)));
}

} // namespace
