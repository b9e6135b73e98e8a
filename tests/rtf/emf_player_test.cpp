// Tests of the EMF player of the description box: the same drawing made by LibreOffice Draw and by
// Inkscape played at its own size and at others, a bitmap record placed where it says, and damaged
// metafiles (cut, lengths and counts too large, an empty header) giving a null image.
#include "emfplayer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSize>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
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

// ---- Damaged metafiles

TEST(EmfDamaged, CutAtEveryRecordAndInsideEachGivesNoPicture)
{
    for (const char *name : {"draw-vector.emf", "inkscape-vector.emf"}) {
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
};

class EmfDamagedField : public testing::TestWithParam<Damage> {};

TEST_P(EmfDamagedField, GivesNoPictureOrAWholeOne)
{
    QByteArray emf = readPicture("draw-vector.emf");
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
