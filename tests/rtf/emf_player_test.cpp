// Tests of the EMF player of the description box: the same drawing made by LibreOffice Draw and by
// Inkscape played at its own size and at others, a bitmap record placed where it says; gradients,
// regions and POLYDRAW built record by record and checked pixel by pixel, and as Wine's GDI and
// Inkscape write them; and damaged metafiles (cut, lengths and counts too large, an empty header)
// giving a null image.
#include "emfplayer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSize>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

QByteArray readPicture(const char *name)
{
    QFile file(QString(RTF_PICTURE_DATA) + "/" + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

std::uint32_t le32(const QByteArray &bytes, qsizetype offset)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

void putLe32(QByteArray &bytes, qsizetype offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// Where each record starts, the end of the file last.
std::vector<qsizetype> recordStarts(const QByteArray &emf)
{
    std::vector<qsizetype> starts;
    qsizetype at = 0;
    while (at + 8 <= emf.size()) {
        starts.push_back(at);
        const std::uint32_t size = le32(emf, at + 4);
        if (size < 8)
            break;
        at += size;
    }
    starts.push_back(emf.size());
    return starts;
}

// The offset of the first record of `type`, -1 when there is none.
qsizetype firstRecord(const QByteArray &emf, std::uint32_t type)
{
    for (const qsizetype at : recordStarts(emf)) {
        if (at + 8 <= emf.size() && le32(emf, at) == type)
            return at;
    }
    return -1;
}

// ---- The drawing of draw-vector.fodg and inkscape-vector.svg

// Both files hold, on an 8 by 4 cm page, a red 2 by 1 cm rectangle at (0.5, 0.5) cm, a green circle
// of 1.5 cm with a black outline whose box starts at (3.5, 0.5) cm, a blue line from (5.5, 0.5) to
// (7.5, 2) cm, and the text "Hola EMF" in black below them, from 0.5 cm at 2.5 to 3.8 cm down.
constexpr double PAGE_WIDTH_CM = 8;
constexpr double PAGE_HEIGHT_CM = 4;

struct Drawing {
    const char *name;
    const char *file;
    QSize size;      // asked; empty for the frame's own size
    QSize drawn;     // the image's size
};

void PrintTo(const Drawing &row, std::ostream *out)
{
    *out << row.name;
}

const Drawing DRAWINGS[] = {
    {"LibreOfficeAtItsOwnSize", "draw-vector.emf", QSize(), QSize(302, 151)},
    {"LibreOfficeLarger", "draw-vector.emf", QSize(800, 400), QSize(800, 400)},
    {"LibreOfficeStretched", "draw-vector.emf", QSize(600, 150), QSize(600, 150)},
    {"InkscapeAtItsOwnSize", "inkscape-vector.emf", QSize(), QSize(302, 151)},
    {"InkscapeSmaller", "inkscape-vector.emf", QSize(160, 80), QSize(160, 80)},
};

class EmfDrawing : public testing::TestWithParam<Drawing> {
protected:
    void SetUp() override
    {
        m_image = rtfqt::renderEnhancedMetafile(readPicture(GetParam().file), GetParam().size);
        ASSERT_FALSE(m_image.isNull());
    }

    QRgb at(double xCm, double yCm) const
    {
        return m_image.pixel(static_cast<int>(xCm / PAGE_WIDTH_CM * m_image.width()),
                             static_cast<int>(yCm / PAGE_HEIGHT_CM * m_image.height()));
    }

    QImage m_image;
};

bool isRed(QRgb p) { return qAlpha(p) > 200 && qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; }
bool isGreen(QRgb p) { return qAlpha(p) > 200 && qGreen(p) > 150 && qRed(p) < 60 && qBlue(p) < 60; }
bool isBlueInk(QRgb p) { return qAlpha(p) > 60 && qBlue(p) > qRed(p) + 60; }
bool isClear(QRgb p) { return qAlpha(p) == 0; }

TEST_P(EmfDrawing, HasTheSizeAsked)
{
    EXPECT_EQ(m_image.size(), GetParam().drawn);
    EXPECT_EQ(m_image.format(), QImage::Format_ARGB32);
    EXPECT_TRUE(isClear(at(7.8, 3.9)));   // the background stays transparent
}

TEST_P(EmfDrawing, FillsTheRectangleAndTheCircle)
{
    EXPECT_TRUE(isRed(at(1.5, 1.0)));
    EXPECT_TRUE(isRed(at(0.6, 0.6)));
    EXPECT_TRUE(isClear(at(1.5, 1.7)));
    EXPECT_TRUE(isGreen(at(4.25, 1.25)));
    EXPECT_TRUE(isGreen(at(4.25, 0.8)));
    // The corner of the circle's box is outside the circle.
    EXPECT_TRUE(isClear(at(3.6, 0.6)));
}

TEST_P(EmfDrawing, DrawsTheLineAlongItsCourseOnly)
{
    for (const double t : {0.2, 0.5, 0.8}) {
        const double x = 5.5 + 2 * t;
        const double y = 0.5 + 1.5 * t;
        EXPECT_TRUE(isBlueInk(at(x, y))) << t;
        // 0.4 cm to either side, across the line.
        EXPECT_TRUE(isClear(at(x + 0.24, y - 0.32))) << t;
        EXPECT_TRUE(isClear(at(x - 0.24, y + 0.32))) << t;
    }
}

TEST_P(EmfDrawing, WritesTheTextInItsBox)
{
    int ink = 0;
    const int left = static_cast<int>(0.5 / PAGE_WIDTH_CM * m_image.width());
    const int right = static_cast<int>(4.5 / PAGE_WIDTH_CM * m_image.width());
    const int top = static_cast<int>(2.4 / PAGE_HEIGHT_CM * m_image.height());
    const int bottom = static_cast<int>(3.8 / PAGE_HEIGHT_CM * m_image.height());
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const QRgb p = m_image.pixel(x, y);
            ink += qAlpha(p) > 128 && qRed(p) < 100 && qGreen(p) < 100 && qBlue(p) < 100;
        }
    }
    EXPECT_GT(ink, (right - left) * (bottom - top) / 30);
    // Nothing between the shapes and the text.
    EXPECT_TRUE(isClear(at(2.0, 2.25)));
}

INSTANTIATE_TEST_SUITE_P(Files, EmfDrawing, testing::ValuesIn(DRAWINGS),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- Metafiles built record by record

// An EMF whose frame is 100 by 100 mm on a device of 100 by 100 pixels of 1 mm, in MM_TEXT: a
// logical unit is a pixel of a 100 by 100 image.
class EmfBuilder {
public:
    EmfBuilder &record(std::uint32_t type, std::initializer_list<std::int32_t> fields, const QByteArray &tail = {})
    {
        const qsizetype start = m_records.size();
        append(type);
        append(0);
        for (const std::int32_t field : fields)
            append(static_cast<std::uint32_t>(field));
        m_records += tail;
        putLe32(m_records, start + 4, static_cast<std::uint32_t>(m_records.size() - start));
        ++m_count;
        return *this;
    }

    QByteArray finish()
    {
        record(14, {0, 16, 20});   // EMR_EOF: no palette
        QByteArray header;
        auto put = [&header](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                header.append(static_cast<char>(v >> (8 * i) & 0xFF));
        };
        for (const std::uint32_t v : {1u, 88u, 0u, 0u, 99u, 99u, 0u, 0u, 10000u, 10000u, 0x464D4520u, 0x10000u})
            put(v);
        put(static_cast<std::uint32_t>(88 + m_records.size()));
        put(m_count + 1);
        put(8);          // handles, and the reserved half
        put(0);
        put(0);
        put(0);
        for (const std::uint32_t v : {100u, 100u, 100u, 100u})   // device pixels, millimetres
            put(v);
        return header + m_records;
    }

private:
    void append(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_records.append(static_cast<char>(v >> (8 * i) & 0xFF));
    }

    QByteArray m_records;
    std::uint32_t m_count = 0;
};

// A 2 by 2 bitmap of 24 bits, stored bottom row first: the four corners in four colours.
const QColor TOP_LEFT(255, 0, 0);
const QColor TOP_RIGHT(0, 255, 0);
const QColor BOTTOM_LEFT(0, 0, 255);
const QColor BOTTOM_RIGHT(255, 255, 0);

QByteArray twoByTwoDib()
{
    QByteArray dib(40, '\0');
    putLe32(dib, 0, 40);
    putLe32(dib, 4, 2);
    putLe32(dib, 8, 2);
    dib[12] = 1;    // planes
    dib[14] = 24;   // bits a pixel
    putLe32(dib, 20, 16);
    for (const QColor &c : {BOTTOM_LEFT, BOTTOM_RIGHT, QColor(), TOP_LEFT, TOP_RIGHT, QColor()}) {
        if (!c.isValid()) {
            dib.append(2, '\0');   // rows end on four bytes
            continue;
        }
        dib.append(static_cast<char>(c.blue()));
        dib.append(static_cast<char>(c.green()));
        dib.append(static_cast<char>(c.red()));
    }
    return dib;
}

TEST(EmfBitmap, StretchDibitsPutsEachPixelWhereTheRecordSays)
{
    // EMR_STRETCHDIBITS: bounds; destination (20, 30); the whole source; the info header at 80,
    // 40 bytes; the pixels at 120, 16 bytes; RGB colours; SRCCOPY; stretched to 40 by 20.
    const QByteArray emf = EmfBuilder()
        .record(81, {20, 30, 59, 49, 20, 30, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020, 40, 20}, twoByTwoDib())
        .finish();
    const QImage image = rtfqt::renderEnhancedMetafile(emf, QSize(100, 100));
    ASSERT_EQ(image.size(), QSize(100, 100));
    EXPECT_EQ(image.pixelColor(25, 34), TOP_LEFT);
    EXPECT_EQ(image.pixelColor(55, 34), TOP_RIGHT);
    EXPECT_EQ(image.pixelColor(25, 45), BOTTOM_LEFT);
    EXPECT_EQ(image.pixelColor(55, 45), BOTTOM_RIGHT);
    EXPECT_EQ(qAlpha(image.pixel(17, 40)), 0);
    EXPECT_EQ(qAlpha(image.pixel(40, 53)), 0);
}

TEST(EmfBitmap, ImageAtTheFramesPlaceOfARealFile)
{
    // draw-picture.emf: the 120 by 80 gradient from red to blue at the top left of its frame.
    const QImage image = rtfqt::renderEnhancedMetafile(readPicture("draw-picture.emf"), QSize());
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(qRed(image.pixel(60, 2)), 200);
    EXPECT_GT(qBlue(image.pixel(60, 77)), 200);
    EXPECT_EQ(qAlpha(image.pixel(60, 90)), 0);
    EXPECT_EQ(qAlpha(image.pixel(130, 40)), 0);
}

// World transform, clipping and saved states together, as pasted charts use them: a clip set
// inside a saved state is gone once the state is restored.
TEST(EmfState, ClipAndTransformEndWithTheirSavedState)
{
    const QByteArray emf = EmfBuilder()
        .record(39, {1, 0, 0x0000FF, 0})                  // CREATEBRUSHINDIRECT 1: solid red
        .record(37, {1})                                  // SELECTOBJECT
        .record(37, {static_cast<std::int32_t>(0x80000008)})   // NULL_PEN
        .record(33, {})                                   // SAVEDC
        .record(30, {0, 0, 50, 100})                      // INTERSECTCLIPRECT: the left half
        .record(35, {0x3F800000, 0, 0, 0x3F800000, 0x41200000, 0})   // SETWORLDTRANSFORM: x + 10
        .record(43, {0, 0, 100, 20})                      // RECTANGLE, clipped, moved right
        .record(34, {-1})                                 // RESTOREDC
        .record(43, {0, 60, 100, 80})                     // RECTANGLE, whole
        .finish();
    const QImage image = rtfqt::renderEnhancedMetafile(emf, QSize(100, 100));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(qAlpha(image.pixel(5, 10)), 0);       // moved right by the transform
    EXPECT_EQ(qRed(image.pixel(30, 10)), 255);
    EXPECT_EQ(qAlpha(image.pixel(70, 10)), 0);      // clipped
    EXPECT_EQ(qRed(image.pixel(5, 70)), 255);       // neither after the restore
    EXPECT_EQ(qRed(image.pixel(95, 70)), 255);
}

// ---- Gradients, regions and POLYDRAW, record by record

// The bytes of 32-bit fields, for the parts of a record after its fixed fields.
QByteArray fields(std::initializer_list<std::uint32_t> values)
{
    QByteArray bytes;
    for (const std::uint32_t v : values) {
        bytes.append(4, '\0');
        putLe32(bytes, bytes.size() - 4, v);
    }
    return bytes;
}

// A TRIVERTEX: the point, then red, green and blue in the high bytes of 16 bits each, and alpha.
QByteArray vertex(std::int32_t x, std::int32_t y, const QColor &c)
{
    const auto high = [](int channel) { return static_cast<std::uint32_t>(channel) << 8; };
    return fields({static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                   high(c.red()) | high(c.green()) << 16, high(c.blue())});
}

// A region's data: its header (the size and kind given, the count, the rectangles' bytes and their
// bounds) and its rectangles, each from its top left corner up to its bottom right one.
struct Box {
    std::int32_t left, top, right, bottom;
};

QByteArray region(std::initializer_list<Box> boxes, std::uint32_t headerSize = 32, std::uint32_t kind = 1)
{
    Box bound = *boxes.begin();
    QByteArray rects;
    for (const Box &b : boxes) {
        bound = {std::min(bound.left, b.left), std::min(bound.top, b.top), std::max(bound.right, b.right),
                 std::max(bound.bottom, b.bottom)};
        rects += fields({static_cast<std::uint32_t>(b.left), static_cast<std::uint32_t>(b.top),
                         static_cast<std::uint32_t>(b.right), static_cast<std::uint32_t>(b.bottom)});
    }
    const auto count = static_cast<std::uint32_t>(boxes.size());
    return fields({headerSize, kind, count, 16 * count, static_cast<std::uint32_t>(bound.left),
                   static_cast<std::uint32_t>(bound.top), static_cast<std::uint32_t>(bound.right),
                   static_cast<std::uint32_t>(bound.bottom)}) + rects;
}

std::int32_t size(const QByteArray &data)
{
    return static_cast<std::int32_t>(data.size());
}

std::int32_t colorref(const QColor &c)
{
    return c.red() | c.green() << 8 | c.blue() << 16;
}

constexpr std::int32_t EMR_GRADIENTFILL = 118;
constexpr std::int32_t EMR_FILLRGN = 71;
constexpr std::int32_t EMR_FRAMERGN = 72;
constexpr std::int32_t EMR_INVERTRGN = 73;
constexpr std::int32_t EMR_PAINTRGN = 74;
constexpr std::int32_t EMR_POLYDRAW = 56;
constexpr std::int32_t EMR_POLYDRAW16 = 92;
constexpr std::int32_t BLACK_BRUSH = static_cast<std::int32_t>(0x80000004);
constexpr std::int32_t NULL_PEN = static_cast<std::int32_t>(0x80000008);
constexpr char PT_CLOSEFIGURE = 1, PT_LINETO = 2, PT_BEZIERTO = 4, PT_MOVETO = 6;

const QColor RED(255, 0, 0);
const QColor GREEN(0, 160, 0);
const QColor BLUE(0, 0, 255);
const QColor YELLOW(255, 255, 0);
const QColor DARK_GREEN(0, 128, 0);
const QColor CLEAR(0, 0, 0, 0);

// An EMF builder with brush 1 solid green, pen 2 red and three units wide, and brush 3 red
// selected, without an outline.
EmfBuilder withObjects()
{
    EmfBuilder b;
    b.record(39, {1, 0, colorref(GREEN), 0})          // CREATEBRUSHINDIRECT 1
        .record(38, {2, 0, 3, 0, colorref(RED)})      // CREATEPEN 2
        .record(39, {3, 0, colorref(RED), 0})
        .record(37, {3})
        .record(37, {NULL_PEN});
    return b;
}

// A POLYDRAW's points, 32-bit or 16-bit, then their types.
QByteArray polyPoints(std::initializer_list<std::pair<int, int>> points, bool small, const QByteArray &types)
{
    QByteArray bytes;
    for (const auto &[x, y] : points) {
        if (small) {
            for (const int v : {x, y}) {
                bytes.append(static_cast<char>(v & 0xFF));
                bytes.append(static_cast<char>(v >> 8 & 0xFF));
            }
        } else {
            bytes += fields({static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)});
        }
    }
    return bytes + types;
}

QByteArray types(std::initializer_list<char> kinds)
{
    return QByteArray(kinds.begin(), static_cast<qsizetype>(kinds.size()));
}

// What one pixel should be: within `tolerance` of `colour` on each channel and opaque, or, for
// CLEAR, untouched.
struct Sample {
    int x;
    int y;
    QColor colour;
    int tolerance = 0;
};

struct Built {
    const char *name;
    QByteArray emf;
    std::vector<Sample> samples;
};

void PrintTo(const Built &row, std::ostream *out)
{
    *out << row.name;
}

const QByteArray ACROSS_RED_TO_BLUE = vertex(10, 10, RED) + vertex(90, 50, BLUE) + fields({0, 1});

// Rectangle gradients from (10, 10) to (90, 50): ends and middle, read at the pixels' centres.
const std::vector<Sample> RED_TO_BLUE_ACROSS = {
    {10, 30, QColor(253, 0, 2), 3}, {50, 30, QColor(126, 0, 129), 3}, {89, 30, QColor(2, 0, 253), 3},
    {50, 10, QColor(126, 0, 129), 3}, {50, 49, QColor(126, 0, 129), 3},
    {9, 30, CLEAR}, {90, 30, CLEAR}, {50, 9, CLEAR}, {50, 50, CLEAR},
};

const Built BUILT[] = {
    // GRADIENTFILL: bounds, vertices, objects, mode, then the vertices and the objects.
    {"GradientAcross", EmfBuilder().record(EMR_GRADIENTFILL, {10, 10, 90, 50, 2, 1, 0}, ACROSS_RED_TO_BLUE).finish(),
     RED_TO_BLUE_ACROSS},
    {"GradientDown",
     EmfBuilder().record(EMR_GRADIENTFILL, {10, 10, 90, 50, 2, 1, 1}, vertex(10, 10, YELLOW) + vertex(90, 50, DARK_GREEN) + fields({0, 1})).finish(),
     {{50, 10, QColor(252, 253, 0), 3}, {20, 30, QColor(124, 190, 0), 3}, {80, 49, QColor(3, 129, 0), 3}, {50, 50, CLEAR}}},
    // The first vertex named is the bottom right corner: its colour is on the right.
    {"GradientCornersGivenTheOtherWayRound",
     EmfBuilder().record(EMR_GRADIENTFILL, {10, 10, 90, 50, 2, 1, 0}, vertex(90, 50, RED) + vertex(10, 10, BLUE) + fields({0, 1})).finish(),
     {{10, 30, QColor(2, 0, 253), 3}, {89, 30, QColor(253, 0, 2), 3}}},
    // Vertices in logical units twice the pixels: the world transform halves them.
    {"GradientThroughTheWorldTransform",
     EmfBuilder()
         .record(35, {0x3F000000, 0, 0, 0x3F000000, 0, 0})
         .record(EMR_GRADIENTFILL, {20, 20, 180, 100, 2, 1, 0}, vertex(20, 20, RED) + vertex(180, 100, BLUE) + fields({0, 1}))
         .finish(),
     RED_TO_BLUE_ACROSS},
    // Turned a quarter and moved right by 100: logical x runs down the image, y to the left, and
    // the shading across the rectangle runs down it.
    {"GradientTurnedAQuarterByTheWorldTransform",
     EmfBuilder()
         .record(35, {0, 0x3F800000, static_cast<std::int32_t>(0xBF800000), 0, 0x42C80000, 0})
         .record(EMR_GRADIENTFILL, {10, 10, 90, 50, 2, 1, 0}, ACROSS_RED_TO_BLUE)
         .finish(),
     {{70, 10, QColor(253, 0, 2), 3}, {70, 50, QColor(126, 0, 129), 3}, {70, 89, QColor(2, 0, 253), 3},
      {51, 50, QColor(126, 0, 129), 3}, {89, 50, QColor(126, 0, 129), 3},
      {70, 9, CLEAR}, {70, 90, CLEAR}, {49, 50, CLEAR}, {90, 50, CLEAR}}},
    {"GradientTwoRectanglesOfOneRecord",
     EmfBuilder().record(EMR_GRADIENTFILL, {10, 10, 90, 90, 4, 2, 1},
                         vertex(10, 10, RED) + vertex(40, 90, BLUE) + vertex(60, 10, YELLOW) + vertex(90, 90, DARK_GREEN) + fields({0, 1, 2, 3}))
         .finish(),
     {{25, 10, QColor(253, 0, 2), 3}, {75, 89, QColor(3, 129, 0), 3}, {50, 50, CLEAR}}},
    // Red at the bottom left, green at the top, blue at the bottom right.
    {"GradientTriangle",
     EmfBuilder().record(EMR_GRADIENTFILL, {10, 10, 90, 90, 3, 1, 2},
                         vertex(10, 90, RED) + vertex(50, 10, QColor(0, 255, 0)) + vertex(90, 90, BLUE) + fields({0, 1, 2}))
         .finish(),
     {{50, 63, QColor(84, 84, 85), 3}, {50, 89, QColor(127, 1, 127), 3}, {50, 12, QColor(3, 248, 4), 4},
      {13, 88, QColor(242, 6, 7), 6}, {86, 88, QColor(9, 6, 240), 6},
      {20, 30, CLEAR}, {80, 30, CLEAR}, {50, 90, CLEAR}}},
    // GDI fills none of a record's objects when one names a vertex it does not have.
    {"GradientVertexNumberPastItsVertices",
     EmfBuilder().record(EMR_GRADIENTFILL, {10, 10, 90, 50, 2, 2, 0}, ACROSS_RED_TO_BLUE + fields({0, 5})).finish(),
     {{50, 30, CLEAR}}},
    {"GradientOfAnUnknownMode", EmfBuilder().record(EMR_GRADIENTFILL, {10, 10, 90, 50, 2, 1, 7}, ACROSS_RED_TO_BLUE).finish(),
     {{50, 30, CLEAR}}},

    // FILLRGN: bounds, the region's size, the brush, the region; each rectangle up to, not
    // including, its right and bottom edges.
    {"FillRegionOfTwoRectangles",
     withObjects().record(EMR_FILLRGN, {10, 10, 90, 80, size(region({{10, 10, 50, 30}, {60, 40, 90, 80}})), 1},
                          region({{10, 10, 50, 30}, {60, 40, 90, 80}})).finish(),
     {{10, 10, GREEN}, {49, 29, GREEN}, {75, 60, GREEN}, {89, 79, GREEN},
      {9, 20, CLEAR}, {50, 20, CLEAR}, {30, 30, CLEAR}, {55, 35, CLEAR}, {90, 60, CLEAR}}},
    {"FillRegionWithAStockBrush",
     withObjects().record(EMR_FILLRGN, {10, 10, 50, 30, 48, BLACK_BRUSH}, region({{10, 10, 50, 30}})).finish(),
     {{30, 20, Qt::black}}},
    {"FillRegionWithAPenIsNoFill",
     withObjects().record(EMR_FILLRGN, {10, 10, 50, 30, 48, 2}, region({{10, 10, 50, 30}})).finish(), {{30, 20, CLEAR}}},
    {"FillRegionWithAHandlePastTheTable",
     withObjects().record(EMR_FILLRGN, {10, 10, 50, 30, 48, 0x7FFF}, region({{10, 10, 50, 30}})).finish(), {{30, 20, CLEAR}}},
    {"FillRegionOfAnotherKind",
     withObjects().record(EMR_FILLRGN, {10, 10, 50, 30, 48, 1}, region({{10, 10, 50, 30}}, 32, 2)).finish(), {{30, 20, CLEAR}}},
    {"FillRegionWithAHeaderOfAnotherSize",
     withObjects().record(EMR_FILLRGN, {10, 10, 50, 30, 48, 1}, region({{10, 10, 50, 30}}, 40)).finish(), {{30, 20, CLEAR}}},
    // GDI leaves out a rectangle whose corners run the wrong way; the others are filled.
    {"FillRegionWithARectangleBackwards",
     withObjects().record(EMR_FILLRGN, {10, 10, 90, 80, 64, 1}, region({{50, 10, 10, 30}, {60, 40, 90, 80}})).finish(),
     {{30, 20, CLEAR}, {75, 60, GREEN}}},
    // The region is in logical units: a window twice the viewport halves it.
    {"PaintRegionThroughTheMapping",
     withObjects()
         .record(17, {8})                 // SETMAPMODE MM_ANISOTROPIC
         .record(9, {200, 200})           // SETWINDOWEXTEX
         .record(11, {100, 100})          // SETVIEWPORTEXTEX
         .record(EMR_PAINTRGN, {20, 20, 100, 100, 48}, region({{20, 20, 100, 100}}))
         .finish(),
     {{10, 10, RED}, {49, 49, RED}, {9, 30, CLEAR}, {50, 30, CLEAR}, {30, 50, CLEAR}}},
    {"FillRegionInsideTheClipping",
     withObjects()
         .record(30, {0, 0, 50, 100})     // INTERSECTCLIPRECT
         .record(EMR_FILLRGN, {20, 20, 80, 40, 48, 1}, region({{20, 20, 80, 40}}))
         .finish(),
     {{30, 30, GREEN}, {49, 30, GREEN}, {50, 30, CLEAR}, {70, 30, CLEAR}}},
    // EXTSELECTCLIPRGN reads its region, in device units, the same way.
    {"FillRegionInsideAClippingRegion",
     withObjects()
         .record(75, {48, 5}, region({{0, 0, 50, 100}}))   // RGN_COPY
         .record(EMR_FILLRGN, {20, 20, 80, 40, 48, 1}, region({{20, 20, 80, 40}}))
         .finish(),
     {{30, 30, GREEN}, {50, 30, CLEAR}}},

    // FRAMERGN: bounds, the region's size, the brush, the strokes' width and height, the region.
    // Strokes 3 wide and 2 high, inside the region's edges.
    {"FrameRegion",
     withObjects().record(EMR_FRAMERGN, {20, 20, 80, 60, 48, BLACK_BRUSH, 3, 2}, region({{20, 20, 80, 60}})).finish(),
     {{20, 40, Qt::black}, {22, 40, Qt::black}, {23, 40, CLEAR}, {77, 40, Qt::black}, {79, 40, Qt::black},
      {76, 40, CLEAR}, {50, 20, Qt::black}, {50, 21, Qt::black}, {50, 22, CLEAR}, {50, 58, Qt::black},
      {50, 59, Qt::black}, {50, 57, CLEAR}, {50, 40, CLEAR}, {19, 40, CLEAR}, {80, 40, CLEAR}, {50, 60, CLEAR}}},
    // An L: the frame follows its inner corner, not its bounds.
    {"FrameRegionOfAnL",
     withObjects().record(EMR_FRAMERGN, {20, 20, 80, 80, 64, BLACK_BRUSH, 2, 2}, region({{20, 20, 80, 40}, {20, 40, 40, 80}})).finish(),
     {{39, 60, Qt::black}, {60, 39, Qt::black}, {37, 60, CLEAR}, {60, 37, CLEAR}, {60, 60, CLEAR}, {79, 60, CLEAR}}},
    {"FrameRegionOfNoWidth",
     withObjects().record(EMR_FRAMERGN, {20, 20, 80, 60, 48, BLACK_BRUSH, 0, 2}, region({{20, 20, 80, 60}})).finish(),
     {{20, 40, CLEAR}, {50, 20, CLEAR}}},

    // INVERTRGN: bounds, the region's size, the region. Over a red rectangle on the left half and
    // the empty page, which inverts as white does.
    {"InvertRegion",
     withObjects()
         .record(43, {0, 0, 50, 100})     // RECTANGLE in red
         .record(EMR_INVERTRGN, {25, 40, 75, 60, 48}, region({{25, 40, 75, 60}}))
         .finish(),
     {{30, 50, QColor(0, 255, 255)}, {49, 40, QColor(0, 255, 255)}, {60, 50, Qt::black}, {74, 59, Qt::black},
      {10, 50, RED}, {30, 30, RED}, {60, 30, CLEAR}, {75, 50, CLEAR}}},
    {"InvertRegionTwiceGivesThePictureBack",
     withObjects()
         .record(43, {0, 0, 50, 100})
         .record(EMR_INVERTRGN, {25, 40, 75, 60, 48}, region({{25, 40, 75, 60}}))
         .record(EMR_INVERTRGN, {25, 40, 75, 60, 48}, region({{25, 40, 75, 60}}))
         .finish(),
     {{30, 50, RED}, {60, 50, Qt::white}}},

    // POLYDRAW: bounds, the count, the points, their types; in pen 2. The flag on the last line
    // closes the triangle, and leaves the current position at its start: the LINETO after it goes
    // down the left side.
    {"PolyDrawClosesItsFigure",
     withObjects()
         .record(37, {2})
         .record(EMR_POLYDRAW, {10, 10, 90, 90, 3},
                 polyPoints({{10, 10}, {90, 10}, {90, 90}}, false, types({PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE, 0})))
         .record(54, {10, 90})            // LINETO
         .finish(),
     {{50, 10, RED, 8}, {90, 50, RED, 8}, {50, 50, RED, 8}, {10, 50, RED, 8}, {70, 30, CLEAR}, {50, 90, CLEAR}}},
    // A curve from (10, 50) whose top, halfway, is at (50, 20); the LINETO goes on from its end.
    {"PolyDraw16Curve",
     withObjects()
         .record(37, {2})
         .record(EMR_POLYDRAW16, {10, 10, 90, 50, 4},
                 polyPoints({{10, 50}, {10, 10}, {90, 10}, {90, 50}}, true, types({PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO})))
         .record(54, {90, 90})
         .finish(),
     {{50, 20, RED, 8}, {90, 70, RED, 8}, {50, 50, CLEAR}, {50, 10, CLEAR}}},
    {"PolyDrawFromTheCurrentPosition",
     withObjects()
         .record(37, {2})
         .record(27, {10, 80})            // MOVETOEX
         .record(EMR_POLYDRAW, {10, 80, 90, 80, 1}, polyPoints({{90, 80}}, false, types({PT_LINETO, 0, 0, 0})))
         .finish(),
     {{50, 80, RED, 8}, {50, 70, CLEAR}}},
    // Inside a path bracket the figure joins the path, which is then filled.
    {"PolyDrawIntoAPath",
     withObjects()
         .record(37, {1})
         .record(59, {})                  // BEGINPATH
         .record(EMR_POLYDRAW16, {20, 20, 80, 80, 4},
                 polyPoints({{20, 20}, {80, 20}, {80, 80}, {20, 80}}, true, types({PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE})))
         .record(60, {})                  // ENDPATH
         .record(62, {20, 20, 80, 80})    // FILLPATH
         .finish(),
     {{50, 50, GREEN}, {21, 21, GREEN}, {10, 50, CLEAR}, {85, 50, CLEAR}}},
    {"PolyDrawOfAnUnknownType",
     withObjects()
         .record(37, {2})
         .record(EMR_POLYDRAW, {10, 10, 90, 10, 2}, polyPoints({{10, 10}, {90, 10}}, false, types({PT_MOVETO, 8, 0, 0})))
         .finish(),
     {{50, 10, CLEAR}}},
    {"PolyDrawCurveShortOfItsPoints",
     withObjects()
         .record(37, {2})
         .record(EMR_POLYDRAW, {10, 10, 90, 50, 3},
                 polyPoints({{10, 50}, {10, 10}, {90, 10}}, false, types({PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO, 0})))
         .finish(),
     {{50, 20, CLEAR}, {10, 30, CLEAR}}},
};

class EmfBuiltRecords : public testing::TestWithParam<Built> {};

TEST_P(EmfBuiltRecords, DrawsThePixelsTheRecordsSay)
{
    const QImage image = rtfqt::renderEnhancedMetafile(GetParam().emf, QSize(100, 100));
    ASSERT_EQ(image.size(), QSize(100, 100));
    for (const Sample &s : GetParam().samples) {
        const QColor got = image.pixelColor(s.x, s.y);
        if (s.colour.alpha() == 0) {
            EXPECT_EQ(got.alpha(), 0) << "at " << s.x << ", " << s.y << ": " << got.name(QColor::HexArgb).toStdString();
            continue;
        }
        const bool near = got.alpha() == 255 && std::abs(got.red() - s.colour.red()) <= s.tolerance
            && std::abs(got.green() - s.colour.green()) <= s.tolerance && std::abs(got.blue() - s.colour.blue()) <= s.tolerance;
        EXPECT_TRUE(near) << "at " << s.x << ", " << s.y << ": " << got.name(QColor::HexArgb).toStdString()
                          << ", not " << s.colour.name().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Records, EmfBuiltRecords, testing::ValuesIn(BUILT),
                         [](const auto &info) { return std::string(info.param.name); });

// Records whose counts, sizes or offsets go past the record: the metafile is damaged and gives
// no picture, whatever the sanitizers make of the reads.
struct Cut {
    const char *name;
    QByteArray emf;
};

void PrintTo(const Cut &row, std::ostream *out)
{
    *out << row.name;
}

const Cut CUTS[] = {
    {"GradientVerticesPastTheRecord", EmfBuilder().record(EMR_GRADIENTFILL, {10, 10, 90, 50, 1000, 1, 0}, ACROSS_RED_TO_BLUE).finish()},
    {"GradientObjectsPastTheRecord", EmfBuilder().record(EMR_GRADIENTFILL, {10, 10, 90, 50, 2, 2, 0}, ACROSS_RED_TO_BLUE).finish()},
    {"GradientObjectCountHuge",
     EmfBuilder().record(EMR_GRADIENTFILL, {10, 10, 90, 50, 2, static_cast<std::int32_t>(0xFFFFFFFF), 2}, ACROSS_RED_TO_BLUE).finish()},
    // Two vertex numbers are a rectangle's, short of a triangle's three.
    {"GradientTriangleOfARectanglesSize", EmfBuilder().record(EMR_GRADIENTFILL, {10, 10, 90, 50, 2, 1, 2}, ACROSS_RED_TO_BLUE).finish()},
    {"GradientCutBeforeItsMode", EmfBuilder().record(EMR_GRADIENTFILL, {10, 10, 90, 50, 2, 1}).finish()},
    {"RegionDataPastTheRecord", withObjects().record(EMR_FILLRGN, {10, 10, 50, 30, 200, 1}, region({{10, 10, 50, 30}})).finish()},
    {"RegionDataShorterThanItsHeader", withObjects().record(EMR_PAINTRGN, {10, 10, 50, 30, 16}, region({{10, 10, 50, 30}})).finish()},
    {"RegionCountPastItsData", [] {
         QByteArray data = region({{10, 10, 50, 30}});
         putLe32(data, 8, 5);
         return withObjects().record(EMR_INVERTRGN, {10, 10, 50, 30, 48}, data).finish();
     }()},
    // 16 bytes a rectangle: a count of 2^28 is 2^32 bytes, none in 32 bits.
    {"RegionCountHuge", [] {
         QByteArray data = region({{10, 10, 50, 30}});
         putLe32(data, 8, 0x10000000);
         return withObjects().record(EMR_FILLRGN, {10, 10, 50, 30, 48, 1}, data).finish();
     }()},
    {"ClipRegionCountPastItsData", [] {
         QByteArray data = region({{10, 10, 50, 30}});
         putLe32(data, 8, 5);
         return withObjects().record(75, {48, 5}, data).finish();
     }()},
    {"FrameCutBeforeItsHeight", withObjects().record(EMR_FRAMERGN, {20, 20, 80, 60, 48, 1, 3}).finish()},
    {"PolyDrawCountPastTheRecord",
     EmfBuilder().record(EMR_POLYDRAW, {10, 10, 90, 10, 1000}, polyPoints({{10, 10}, {90, 10}}, false, types({PT_MOVETO, PT_LINETO, 0, 0}))).finish()},
    {"PolyDrawCountHuge",
     EmfBuilder().record(EMR_POLYDRAW16, {10, 10, 90, 10, static_cast<std::int32_t>(0xFFFFFFFF)}, polyPoints({{10, 10}, {90, 10}}, true, {})).finish()},
    // Five points, four types.
    {"PolyDrawTypesCut",
     EmfBuilder().record(EMR_POLYDRAW, {10, 10, 90, 90, 5},
                         polyPoints({{10, 10}, {90, 10}, {90, 90}, {10, 90}, {50, 50}}, false, types({PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO}))).finish()},
    {"PolyDraw16WithoutTypes", EmfBuilder().record(EMR_POLYDRAW16, {10, 10, 90, 90, 3}, polyPoints({{10, 10}, {90, 10}, {90, 90}}, true, {})).finish()},
};

class EmfCutRecords : public testing::TestWithParam<Cut> {};

TEST_P(EmfCutRecords, GiveNoPicture)
{
    EXPECT_TRUE(rtfqt::renderEnhancedMetafile(GetParam().emf, QSize(100, 100)).isNull());
}

INSTANTIATE_TEST_SUITE_P(Records, EmfCutRecords, testing::ValuesIn(CUTS),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- The same records from real writers

// wine-records.emf, of 800 by 400 logical units, beside Wine's own playback of it: the same but
// for edges, where this player smooths lines and Wine does not, and a frame's strokes, which Wine
// rounds in logical units and this player in pixels.
TEST(EmfRealRecords, WineRecordsAsWinePlaysThem)
{
    const QImage image = rtfqt::renderEnhancedMetafile(readPicture("wine-records.emf"), QSize());
    QImage wine;
    ASSERT_TRUE(wine.loadFromData(readPicture("wine-records.png")));
    ASSERT_EQ(image.size(), wine.size());
    QImage page(image.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter(&page).drawImage(0, 0, image);
    int differing = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QRgb a = page.pixel(x, y);
            const QRgb b = wine.pixel(x, y);
            differing += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}) > 48;
        }
    }
    EXPECT_LT(differing, page.width() * page.height() / 50);

    auto at = [&](int x, int y) { return page.pixelColor(x * page.width() / 800, y * page.height() / 400); };
    auto near = [](const QColor &got, const QColor &want) {
        return std::abs(got.red() - want.red()) <= 8 && std::abs(got.green() - want.green()) <= 8 && std::abs(got.blue() - want.blue()) <= 8;
    };
    const struct {
        int x, y;
        QColor colour;
    } samples[] = {
        {24, 70, RED}, {120, 70, QColor(128, 0, 127)}, {216, 70, BLUE},                 // across
        {120, 141, YELLOW}, {120, 190, QColor(128, 192, 0)}, {120, 236, DARK_GREEN},   // down
        {140, 340, QColor(85, 85, 85)},                                                // the triangle's middle
        {330, 120, QColor(255, 128, 0)}, {450, 50, QColor(255, 128, 0)},               // the L
        {302, 120, Qt::black}, {450, 23, Qt::black}, {450, 120, Qt::white},            // its frame
        {400, 165, Qt::black}, {330, 165, QColor(0, 127, 255)},                        // inverted
    };
    for (const auto &s : samples)
        EXPECT_TRUE(near(at(s.x, s.y), s.colour)) << s.x << ", " << s.y << ": " << at(s.x, s.y).name().toStdString();
    // PolyDraw's lines are thinner than two pixels, and smoothed: the top of its triangle, and
    // nothing inside.
    EXPECT_GT(at(650, 260).green() - at(650, 260).red(), 40);
    EXPECT_EQ(at(650, 290), QColor(Qt::white));
}

// inkscape-gradients.emf, against LibreOffice's drawing of the SVG it came from (at 303 by 152
// pixels): the colours at the squares' sides and middles, in millimetres of the 80 by 40 mm page.
TEST(EmfRealRecords, InkscapeGradientsAsTheirSvg)
{
    const QImage image = rtfqt::renderEnhancedMetafile(readPicture("inkscape-gradients.emf"), QSize());
    ASSERT_EQ(image.size(), QSize(302, 151));
    const struct {
        int x, y;
        QColor colour;
    } samples[] = {
        {6, 20, QColor(248, 0, 7)}, {20, 20, QColor(128, 0, 127)}, {34, 20, QColor(9, 0, 246)},
        {60, 6, QColor(248, 251, 0)}, {60, 20, QColor(128, 192, 0)}, {60, 34, QColor(7, 132, 0)},
    };
    for (const auto &s : samples) {
        const QColor got = image.pixelColor(s.x * image.width() / 80, s.y * image.height() / 40);
        EXPECT_TRUE(got.alpha() == 255 && std::abs(got.red() - s.colour.red()) <= 6 && std::abs(got.green() - s.colour.green()) <= 6
                    && std::abs(got.blue() - s.colour.blue()) <= 6)
            << s.x << ", " << s.y << " mm: " << got.name(QColor::HexArgb).toStdString();
    }
    EXPECT_EQ(image.pixelColor(40 * image.width() / 80, 20 * image.height() / 40).alpha(), 0);
}

// ---- Damaged metafiles

TEST(EmfDamaged, CutAtEveryRecordAndInsideEachGivesNoPicture)
{
    for (const char *name : {"draw-vector.emf", "inkscape-vector.emf", "wine-records.emf", "inkscape-gradients.emf"}) {
        const QByteArray emf = readPicture(name);
        const std::vector<qsizetype> starts = recordStarts(emf);
        ASSERT_GT(starts.size(), 10u);
        for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
            for (const qsizetype cut : {starts[i], starts[i] + 4, (starts[i] + starts[i + 1]) / 2, starts[i + 1] - 1}) {
                EXPECT_TRUE(rtfqt::renderEnhancedMetafile(emf.left(cut), QSize(100, 50)).isNull()) << name << " cut at " << cut;
            }
        }
    }
}

struct Damage {
    const char *name;
    std::function<void(QByteArray &)> apply;
    bool drawn;   // whether a picture still comes out
    const char *file = "draw-vector.emf";
};

void PrintTo(const Damage &row, std::ostream *out)
{
    *out << row.name;
}

// Writes `value` into the first record of `type` at `field` bytes from its start.
std::function<void(QByteArray &)> setField(std::uint32_t type, qsizetype field, std::uint32_t value)
{
    return [=](QByteArray &emf) {
        const qsizetype at = firstRecord(emf, type);
        ASSERT_GE(at, 0) << "no record " << type;
        putLe32(emf, at + field, value);
    };
}

const Damage DAMAGES[] = {
    {"Undamaged", [](QByteArray &) {}, true},
    {"Empty", [](QByteArray &emf) { emf.clear(); }, false},
    {"NotAnEmf", [](QByteArray &emf) { emf = QByteArray(200, 'x'); }, false},
    {"HeaderLongerThanTheFile", setField(1, 4, 0x7FFFFFF0), false},
    {"HeaderShorterThanItsFields", setField(1, 4, 40), false},
    {"RecordLengthPastTheEnd", setField(3, 4, 0x10000), false},
    {"RecordLengthHuge", setField(3, 4, 0xFFFFFFF0), false},
    {"RecordLengthZero", setField(3, 4, 0), false},
    {"PolygonCountPastItsRecord", setField(3, 24, 1000), false},
    {"PolygonCountHuge", setField(3, 24, 0x7FFFFFFF), false},
    {"BezierCountHuge", setField(5, 24, 0xFFFFFFFF), false},
    {"TextLengthPastItsRecord", setField(84, 44, 100000), false},
    {"TextStringOffsetPastItsRecord", setField(84, 48, 0xFFFFFF00), false},
    {"TextAdvancesPastItsRecord", setField(84, 72, 0x7FFFFFFF), false},
    {"FontRecordCut", setField(82, 4, 40), false},
    {"ZeroSizeFrameAndBounds", [](QByteArray &emf) { emf.replace(8, 32, QByteArray(32, '\0')); }, false},
    {"ZeroSizeDevice", [](QByteArray &emf) { emf.replace(72, 16, QByteArray(16, '\0')); }, true},
    {"ObjectIndexOutOfTheTable", setField(37, 8, 0x7FFF), true},
    {"UnknownRecordType", setField(20, 0, 9999), true},
    // The gradient, region and POLYDRAW16 records of Wine's file, and Inkscape's gradient: counts
    // and sizes past their records, and a vertex number past the vertices, which draws nothing.
    {"GradientVerticesPastItsRecord", setField(118, 24, 1000), false, "wine-records.emf"},
    {"GradientObjectsPastItsRecord", setField(118, 28, 1000), false, "inkscape-gradients.emf"},
    {"GradientVertexNumberPastTheVertices", setField(118, 36 + 7 * 16, 7), true, "wine-records.emf"},
    {"FillRegionCountPastItsData", setField(71, 32 + 8, 3), false, "wine-records.emf"},
    {"FrameRegionSizePastItsRecord", setField(72, 24, 0x7FFFFFF0), false, "wine-records.emf"},
    {"InvertRegionSizeBelowItsHeader", setField(73, 24, 31), false, "wine-records.emf"},
    {"PaintRegionOfAnotherKind", setField(74, 28 + 4, 2), true, "wine-records.emf"},
    {"PolyDrawCountPastItsRecord", setField(92, 24, 9), false, "wine-records.emf"},
};

class EmfDamagedField : public testing::TestWithParam<Damage> {};

TEST_P(EmfDamagedField, GivesNoPictureOrAWholeOne)
{
    QByteArray emf = readPicture(GetParam().file);
    GetParam().apply(emf);
    const QImage image = rtfqt::renderEnhancedMetafile(emf, QSize(160, 80));
    if (GetParam().drawn)
        EXPECT_EQ(image.size(), QSize(160, 80));
    else
        EXPECT_TRUE(image.isNull());
}

INSTANTIATE_TEST_SUITE_P(Fields, EmfDamagedField, testing::ValuesIn(DAMAGES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(EmfDamaged, SizesOutsideTheLimitsGiveNoPicture)
{
    const QByteArray emf = readPicture("draw-vector.emf");
    EXPECT_TRUE(rtfqt::renderEnhancedMetafile(emf, QSize(4097, 10)).isNull());
    EXPECT_EQ(rtfqt::renderEnhancedMetafile(emf, QSize(4096, 1)).size(), QSize(4096, 1));
    // A frame of a kilometre has no size of its own that fits.
    QByteArray huge = emf;
    putLe32(huge, 32, 100000000);
    EXPECT_TRUE(rtfqt::renderEnhancedMetafile(huge, QSize()).isNull());
}

// The fuzz target's seeds, among them the inputs it found faults with (named after the fault): each
// plays to its end, to a picture or to none, at its own size and at others.
TEST(EmfDamaged, FuzzSeedsPlayToTheirEnd)
{
    const QDir seeds(QStringLiteral(EMF_FUZZ_SEEDS));
    const QStringList names = seeds.entryList({QStringLiteral("*.emf")}, QDir::Files);
    ASSERT_GE(names.size(), 4);
    for (const QString &name : names) {
        QFile file(seeds.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray emf = file.readAll();
        for (const QSize size : {QSize(), QSize(150, 33), QSize(400, 400)}) {
            const QImage image = rtfqt::renderEnhancedMetafile(emf, size);
            if (!image.isNull() && !size.isEmpty()) {
                EXPECT_EQ(image.size(), size) << name.toStdString();
            }
        }
    }
}

// A metafile of EMF+ records alone carries no EMF drawing to play.
TEST(EmfDamaged, EmfPlusOnlyGivesNoPicture)
{
    QByteArray emf = readPicture("draw-picture.emf");
    const qsizetype comment = firstRecord(emf, 70);
    ASSERT_GE(comment, 0);
    ASSERT_EQ(le32(emf, comment + 12), 0x2B464D45u);   // "EMF+", its header record next
    ASSERT_EQ(static_cast<unsigned char>(emf[comment + 18]) & 1, 1);
    EXPECT_FALSE(rtfqt::renderEnhancedMetafile(emf, QSize(50, 50)).isNull());
    emf[comment + 18] = static_cast<char>(emf[comment + 18] & ~1);
    EXPECT_TRUE(rtfqt::renderEnhancedMetafile(emf, QSize(50, 50)).isNull());
}

} // namespace
