// Tests of the picture unit of the RTF reader core: real bitmaps and metafiles become image files that
// Qt's own loader reads, at the right size and with the right pixels; damaged data gives nothing; the
// hex decoder and the display size. Qt only loads the results here, the unit itself has none.
#include "rtfpicture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using rtf::decodePicture;
using rtf::ImageFormat;
using rtf::PictureImage;
using rtf::PictureInfo;
using rtf::PictureKind;

// Binary mode keeps every byte as stored, which the comparisons of whole files and the fixed
// offsets used for patching rely on. A file that cannot be opened records a failure with its name
// but does not stop the caller, which then goes on with an empty string.
std::string readFile(const std::string &name)
{
    std::ifstream in(std::string(RTF_PICTURE_DATA) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// No format name is passed, so Qt has to recognise the image from its own first bytes. Data it
// cannot read comes back as a null image, which callers check before they look at pixels.
QImage load(const PictureImage &image)
{
    return QImage::fromData(reinterpret_cast<const uchar *>(image.bytes.data()), static_cast<int>(image.bytes.size()));
}

// Whether two images show the same colours within `tolerance` per channel, alpha aside; unlike
// QImage's ==, blind to the colour space a file names.
bool sameColours(const QImage &a, const QImage &b, int tolerance = 0)
{
    // Comes before the loops because they take their bounds from `a` alone; with a smaller `b`,
    // pixel() would be asked for coordinates outside it.
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // A difference equal to `tolerance` still passes. The default of 0 therefore asks for
            // exact colours.
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance)
                return false;
        }
    }
    return true;
}

// Sets nothing but the kind, so the size, goal and scale fields of PictureInfo keep their defaults
// and the result depends on the data. Device-dependent bitmaps need more than this and fill in a
// PictureInfo themselves.
std::optional<PictureImage> decode(PictureKind kind, std::string_view data)
{
    PictureInfo info;
    info.kind = kind;
    return decodePicture(info, data);
}

// Little-endian structures written field by field.
class Bytes {
public:
    // Keeps the low eight bits and drops the rest, so callers can pass a shifted value without
    // masking it. Like the other writers it returns the object itself, which lets a structure be
    // written as one chain in field order.
    Bytes &u8(std::uint32_t v) { m_s += static_cast<char>(v & 0xFF); return *this; }
    // Low byte first: 0x4008 is stored as 08 40. u32 builds on this with the low half first, so
    // 0x00CC0020 becomes 20 00 CC 00.
    Bytes &u16(std::uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes &u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes &raw(std::string_view s) { m_s += s; return *this; }
    Bytes &zeros(std::size_t n) { m_s.append(n, '\0'); return *this; }
    std::size_t size() const { return m_s.size(); }
    const std::string &str() const { return m_s; }
    // Lets a Bytes be passed straight to wmfRecord() or raw(). The view points into m_s, so it
    // holds only while this object lives and is not appended to.
    operator std::string_view() const { return m_s; }

private:
    std::string m_s;
};

// A BITMAPINFOHEADER.
Bytes infoHeader(std::int32_t width, std::int32_t height, std::uint32_t bitCount, std::uint32_t compression = 0,
                 std::uint32_t coloursUsed = 0)
{
    Bytes b;
    // A negative height becomes its two's complement pattern, which the format reads as rows
    // stored top down. The first five fields take 16 bytes and the six below 24, which makes the
    // 40 stated as the header's size.
    b.u32(40).u32(static_cast<std::uint32_t>(width)).u32(static_cast<std::uint32_t>(height)).u16(1).u16(bitCount);
    // The image size may stay 0 for uncompressed pixels. The two 3780 values are pixels per metre,
    // about 96 per inch.
    b.u32(compression).u32(0).u32(3780).u32(3780).u32(coloursUsed).u32(0);
    return b;
}

// A packed 24-bit DIB of one colour.
std::string solidDib(int width, int height, std::uint32_t rgb)
{
    Bytes b = infoHeader(width, height, 24);
    // Rows are padded to a multiple of four bytes. A width of 5 has 15 bytes of colour and a
    // stride of 16; a width of 2 has 6 and a stride of 8.
    const int stride = (width * 3 + 3) / 4 * 4;
    for (int y = 0; y < height; ++y) {
        // The low byte of 0xRRGGBB is blue, so writing from the low byte up gives the blue, green,
        // red order of a 24-bit DIB.
        for (int x = 0; x < width; ++x)
            b.u8(rgb).u8(rgb >> 8).u8(rgb >> 16);
        b.zeros(static_cast<std::size_t>(stride - width * 3));
    }
    return b.str();
}

// A WMF of the given records, ended by META_EOF.
std::string wmf(const std::vector<std::string> &records)
{
    Bytes b;
    // The header is nine 16-bit words, 18 bytes, so the first record starts at offset 18, where
    // the damaged cases patch its size. The fields for the total size and the largest record stay
    // 0: a reader has to step along by the sizes of the records themselves.
    b.u16(1).u16(9).u16(0x300).u32(0).u16(0).u32(0).u16(0);
    for (const std::string &record : records)
        b.raw(record);
    // The end record is three words long, its size and function number alone, with no parameters.
    b.u32(3).u16(0);
    return b.str();
}

Bytes wmfRecord(std::uint16_t function, std::string_view parameters)
{
    Bytes b;
    // The size counts 16-bit words, not bytes: two for the size itself, one for the function and
    // the parameters rounded up. Five bytes of parameters give 3 + 3 = 6 words, and the zero added
    // below fills the twelfth byte. Without it the next record would start one byte before the
    // place this size points to.
    b.u32(static_cast<std::uint32_t>(3 + (parameters.size() + 1) / 2)).u16(function).raw(parameters);
    if (parameters.size() % 2)
        b.u8(0);
    return b;
}

std::string stretchDib(const std::string &dib)
{
    Bytes p;
    // The raster operation, the colour usage and eight 16-bit coordinates put the DIB 22 bytes
    // into the parameters. The coordinates are all zero, so the size of the picture can only come
    // from the DIB's own header.
    p.u32(0x00CC0020).u16(0).zeros(16).raw(dib);
    return wmfRecord(0x0F43, p).str();
}

// An EMF: the header record, the given records, EMR_EOF.
std::string emf(const std::vector<std::string> &records)
{
    // The records are joined first because the header in front of them states the length of the
    // whole metafile.
    Bytes body;
    for (const std::string &record : records)
        body.raw(record);
    Bytes b;
    // The signature lands at offset 40, after type, size and 32 bytes of rectangles, and the total
    // is the 88-byte header, the records and the 20-byte end record.
    b.u32(1).u32(88).zeros(32).u32(0x464D4520).u32(0x10000).u32(static_cast<std::uint32_t>(88 + body.size() + 20));
    // The count includes the header and the end record, hence the 2. At this point 56 bytes are
    // written, and the zeros fill the header up to its stated 88.
    b.u32(static_cast<std::uint32_t>(records.size() + 2)).zeros(88 - 56);
    b.raw(body).u32(14).u32(20).zeros(12);
    return b.str();
}

// EMR_STRETCHDIBITS with the info header (its first `headerBytes`) and the pixels of the packed `dib`
// apart; `usage` 1 says the colour table holds palette indices.
std::string stretchDiBits(const std::string &dib, std::uint32_t headerBytes = 40, std::uint32_t usage = 0)
{
    // The whole packed DIB, header and pixels together; the record states the length of each
    // apart. `headerBytes` must cover the colour table too, or the table would be taken for
    // pixels.
    const auto size = static_cast<std::uint32_t>(dib.size());
    Bytes b;
    b.u32(81).u32(80 + size).zeros(40);
    // These fields begin at offset 48 of the record: where the header starts, its length, where
    // the pixels start, their length (at 60), the usage and the raster operation. The fixed part
    // ends at 80, where the DIB follows, so the pixels start at 80 + headerBytes. Damaged cases
    // patch offsets 48 and 60.
    b.u32(80).u32(headerBytes).u32(80 + headerBytes).u32(size - headerBytes).u32(usage).u32(0x00CC0020).zeros(8);
    b.raw(dib);
    return b.str();
}

// An EMR_GDICOMMENT holding EMF+ records.
std::string emfPlusComment(std::string_view records)
{
    Bytes b;
    // The record size counts the type, both sizes and the identifier, 16 bytes in all, while the
    // data size counts only what follows it: the identifier and the EMF+ records.
    b.u32(70).u32(static_cast<std::uint32_t>(16 + records.size())).u32(static_cast<std::uint32_t>(4 + records.size()));
    b.u32(0x2B464D45).raw(records);
    return b.str();
}

// The EMF+ object data of an image holding `file` (a PNG or JPEG file).
std::string emfPlusImage(std::string_view file, int width, int height)
{
    Bytes b;
    // Seven 32-bit fields come before the embedded file: version, image type, width, height,
    // stride, pixel format and the kind of bitmap data, where 1 means a compressed file. The file
    // therefore starts 28 bytes into the object.
    b.u32(0xDBC01002).u32(1).u32(static_cast<std::uint32_t>(width)).u32(static_cast<std::uint32_t>(height));
    b.u32(0).u32(0x0026200A).u32(1).raw(file);
    return b.str();
}

// Wraps object data, or one part of it, in an EMF+ record. With `continues` set, `total` is the
// length of the whole object and not of this part, so that a reader can tell when the parts are
// complete.
std::string emfPlusObject(std::string_view data, bool continues, std::uint32_t total = 0)
{
    Bytes b;
    // The object type, 5 for an image, sits in the second byte, the top bit marks an object given
    // in parts, and the low byte is the object's number. Parts of one object share that number.
    const std::uint16_t flags = static_cast<std::uint16_t>(5 << 8 | (continues ? 0x8000 : 0) | 1);
    // The total in front of a part counts as data. A part of 100 bytes thus has a data size of 104
    // and a record size of 116, the 12-byte record header included.
    const std::size_t dataSize = data.size() + (continues ? 4 : 0);
    b.u16(0x4008).u16(flags).u32(static_cast<std::uint32_t>(12 + dataSize)).u32(static_cast<std::uint32_t>(dataSize));
    if (continues)
        b.u32(total);
    b.raw(data);
    return b.str();
}

// ---- Real files

struct RealPicture {
    const char *name;
    const char *file;
    PictureKind kind;
    // The format expected of the bytes that come out, which need not match `kind`: a JPEG handed
    // over as PictureKind::Png is still to be reported as Jpeg.
    ImageFormat format;
    int width;
    int height;
    bool samePixelsAsPng;   // lossless copies of small.png, the picture they were all made from
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// RealPicture. Messages then show the row's name and not the raw bytes of the struct.
void PrintTo(const RealPicture &row, std::ostream *out)
{
    *out << row.name;
}

class RealPictureTest : public testing::TestWithParam<RealPicture> {};

TEST_P(RealPictureTest, GivesAnImageQtLoadsAtItsSize)
{
    const RealPicture &row = GetParam();
    const std::optional<PictureImage> image = decode(row.kind, readFile(row.file));
    // An assertion that ends the test, since the lines after it dereference the optional.
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format, row.format);
    EXPECT_EQ(image->width, row.width);
    EXPECT_EQ(image->height, row.height);
    const QImage loaded = load(*image);
    ASSERT_FALSE(loaded.isNull());
    // Compares the size Qt finds in the bytes with the one expected, so the reported width and
    // height and the image itself must agree.
    EXPECT_EQ(loaded.size(), QSize(row.width, row.height));
    if (row.samePixelsAsPng) {
        EXPECT_TRUE(sameColours(loaded, QImage(QString(RTF_PICTURE_DATA) + "/small.png")));
    }
}

const RealPicture REAL_PICTURES[] = {
    {"PngPassesThrough", "small.png", PictureKind::Png, ImageFormat::Png, 12, 8, true},
    {"JpegPassesThrough", "small.jpg", PictureKind::Jpeg, ImageFormat::Jpeg, 12, 8, false},
    {"JpegUnderThePngWord", "small.jpg", PictureKind::Png, ImageFormat::Jpeg, 12, 8, false},
    {"GifUnderThePngWord", "small.gif", PictureKind::Png, ImageFormat::Gif, 12, 8, false},
    {"GifUnderTheJpegWord", "small.gif", PictureKind::Jpeg, ImageFormat::Gif, 12, 8, false},
    {"Dib24Bit", "rgb24.dib", PictureKind::Dib, ImageFormat::Bmp, 12, 8, true},
    {"Dib4BitPalette", "pal4.dib", PictureKind::Dib, ImageFormat::Bmp, 12, 8, false},
    {"DibRle8", "rle8.dib", PictureKind::Dib, ImageFormat::Bmp, 12, 8, false},
    {"DibV5HeaderBitfields", "argb32-v5.dib", PictureKind::Dib, ImageFormat::Bmp, 12, 8, false},
    {"WmfOfWriterRtfExport", "writer-picture.wmf", PictureKind::Wmf, ImageFormat::Bmp, 12, 8, true},
    {"WmfPlaceableOfDraw", "draw-picture.wmf", PictureKind::Wmf, ImageFormat::Bmp, 12, 8, true},
    {"EmfOfDraw", "draw-picture.emf", PictureKind::Emf, ImageFormat::Bmp, 12, 8, true},
};

INSTANTIATE_TEST_SUITE_P(RealFiles, RealPictureTest, testing::ValuesIn(REAL_PICTURES),
                         [](const testing::TestParamInfo<RealPicture> &info) { return std::string(info.param.name); });

// Compares bytes and not pixels: a PNG or JPEG that was decoded and encoded again could look the
// same and would still fail here.
TEST(RealPictures, PassThroughKeepsTheBytes)
{
    const std::string png = readFile("small.png");
    const std::string jpeg = readFile("small.jpg");
    EXPECT_EQ(decode(PictureKind::Png, png)->bytes, png);
    EXPECT_EQ(decode(PictureKind::Jpeg, jpeg)->bytes, jpeg);
}

TEST(RealPictures, DibWithAlphaKeepsItsColours)
{
    // Made from small.png with its alpha set to one half: Qt reads the V5 masks, so the colours stay.
    const std::optional<PictureImage> image = decode(PictureKind::Dib, readFile("argb32-v5.dib"));
    ASSERT_TRUE(image);
    const QImage loaded = load(*image);
    const QImage png(QString(RTF_PICTURE_DATA) + "/small.png");
    ASSERT_FALSE(loaded.isNull());
    // 128 is one half of 255, rounded up. An alpha of 255 here would mean the alpha mask was not
    // used.
    EXPECT_EQ(qAlpha(loaded.pixel(0, 0)), 128);
    // The two pixels are opposite corners of the 12 by 8 picture, so rows in the wrong order or
    // exchanged channels would show if the corners differ.
    EXPECT_EQ(qRed(loaded.pixel(0, 0)), qRed(png.pixel(0, 0)));
    EXPECT_EQ(qBlue(loaded.pixel(11, 7)), qBlue(png.pixel(11, 7)));
}

// With no bitmap to take out, the answer must be an empty optional and not a blank image, even
// when the drawing is present a second time inside the comments.
TEST(RealPictures, VectorMetafilesGiveNothing)
{
    // Shapes drawn in Draw: the WMF also carries the same drawing as an EMF in its comments.
    EXPECT_FALSE(decode(PictureKind::Wmf, readFile("draw-shapes.wmf")));
    EXPECT_FALSE(decode(PictureKind::Emf, readFile("draw-shapes.emf")));
}

// ---- Bitmap layouts: the pixel data must start where the header says

struct DibLayout {
    const char *name;
    // Packed, with no file header in front: header, then masks or colours if there are some, then
    // pixels.
    std::string dib;
    // The colour of the top left pixel as displayed. Since bottom-up bitmaps store that row last,
    // it checks the row order as well as the place where the pixels start.
    QRgb topLeft;
};

void PrintTo(const DibLayout &row, std::ostream *out)
{
    *out << row.name;
}

class DibLayoutTest : public testing::TestWithParam<DibLayout> {};

TEST_P(DibLayoutTest, PixelsStartAfterHeaderMasksAndColours)
{
    const std::optional<PictureImage> image = decode(PictureKind::Dib, GetParam().dib);
    ASSERT_TRUE(image);
    const QImage loaded = load(*image);
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(loaded.size(), QSize(2, 2));
    // Five bits of red become 248 of 255, not 255.
    QImage expected(1, 1, QImage::Format_RGB32);
    // A single pixel of the expected colour, to be compared with a crop of the same size, because
    // sameColours() rejects images of different sizes.
    expected.fill(GetParam().topLeft);
    EXPECT_TRUE(sameColours(loaded.copy(0, 0, 1, 1), expected, 8));
}

std::vector<DibLayout> dibLayouts()
{
    std::vector<DibLayout> rows;
    // 16-bit 5-6-5 with the three masks after a 40-byte header; bottom-up, so the first row is the bottom.
    Bytes masks = infoHeader(2, 2, 16, 3);
    // Three masks take 12 bytes between the header and the pixels; starting right after the header
    // would show the masks as pixels.
    masks.u32(0xF800).u32(0x07E0).u32(0x001F);
    // Two 16-bit pixels fill a row of four bytes, so no padding is needed. The blue row comes
    // first and is the bottom one, and the red row ends up on top.
    masks.u16(0x001F).u16(0x001F).u16(0xF800).u16(0xF800);
    rows.push_back({"BitfieldsMasksAfterInfoHeader", masks.str(), qRgb(255, 0, 0)});
    // 24-bit with an optional palette of two colours, which sits between header and pixels.
    Bytes palette = infoHeader(2, 2, 24, 0, 2);
    // The two colours take 8 bytes that true-colour pixels do not refer to, but which still have
    // to be skipped.
    palette.u32(0x123456).u32(0x654321);
    // Bytes run blue, green, red. The first row is red and lies at the bottom, the second is blue
    // and lies on top, and two zeros pad each row from 6 bytes to 8.
    palette.u8(0).u8(0).u8(255).u8(0).u8(0).u8(255).zeros(2).u8(255).u8(0).u8(0).u8(255).u8(0).u8(0).zeros(2);
    rows.push_back({"OptionalPaletteOfTrueColour", palette.str(), qRgb(0, 0, 255)});
    // 1-bit with a two-colour table, top down.
    Bytes mono = infoHeader(2, -2, 1);
    mono.u32(0x000000).u32(0x00FF00);
    // The highest bit is the leftmost pixel, so 0x80 gives colour 1, green, and then colour 0. The
    // height of -2 makes this first row the top one.
    mono.u8(0x80).zeros(3).u8(0x00).zeros(3);
    rows.push_back({"MonochromeTopDown", mono.str(), qRgb(0, 255, 0)});
    // 8-bit with only three colours used.
    Bytes used = infoHeader(2, 2, 8, 0, 3);
    used.u32(0xFF0000).u32(0x00FF00).u32(0x0000FF);
    // The table has three entries, 12 bytes, not the 1024 that eight bits could address. The top
    // row, stored second, begins with index 2, which is blue.
    used.u8(0).u8(0).zeros(2).u8(2).u8(1).zeros(2);
    rows.push_back({"ColourTableOfColoursUsed", used.str(), qRgb(0, 0, 255)});
    // The 56-byte header, masks inside (red, green, blue, alpha), with an 8-bit-screen palette.
    Bytes v3 = infoHeader(2, 2, 32, 3, 1);
    // Four masks add 16 bytes to the 40 of infoHeader(), which makes 56. The fifth value is the
    // one palette entry, to be skipped before the pixels.
    v3.u32(0x00FF0000).u32(0x0000FF00).u32(0x000000FF).u32(0xFF000000).u32(0x123456);
    v3.u32(0xFF00FF00).u32(0xFF00FF00).u32(0xFF0000FF).u32(0xFF0000FF);
    std::string v3Header = v3.str();
    // infoHeader() wrote 40 as the header size. Changing its low byte is enough, as the other
    // three are zero, and makes the masks part of the header.
    v3Header[0] = 56;
    rows.push_back({"HeaderOf56BytesWithMasksAndPalette", v3Header, qRgb(0, 0, 255)});
    // The old core header: 16-bit sizes and colour triples.
    Bytes core;
    core.u32(12).u16(2).u16(2).u16(1).u16(4);
    // Sixteen entries of three bytes each, with no fourth byte as in later headers. Only entry 1
    // has a colour, green.
    for (int i = 0; i < 16; ++i)
        core.u8(0).u8(i == 1 ? 255 : 0).u8(0);
    // The left pixel is the high half of a byte, so 0x10 in the second row, the top one, selects
    // entry 1.
    core.u8(0x00).zeros(3).u8(0x10).zeros(3);
    rows.push_back({"CoreHeader", core.str(), qRgb(0, 255, 0)});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Layouts, DibLayoutTest, testing::ValuesIn(dibLayouts()),
                         [](const testing::TestParamInfo<DibLayout> &info) { return std::string(info.param.name); });

// ---- Metafiles: which bitmap is taken

TEST(Metafiles, TheLargestBitmapIsTaken)
{
    // The areas are 4, 15 and 9 pixels. The largest stands in the middle, so taking the first or
    // the last bitmap would fail.
    const std::string data = wmf({stretchDib(solidDib(2, 2, 0xFF0000)), stretchDib(solidDib(5, 3, 0x00FF00)),
                                  stretchDib(solidDib(3, 3, 0x0000FF))});
    const std::optional<PictureImage> image = decode(PictureKind::Wmf, data);
    ASSERT_TRUE(image);
    EXPECT_EQ(load(*image).size(), QSize(5, 3));
    EXPECT_EQ(load(*image).pixel(0, 0), qRgb(0, 255, 0));
}

TEST(Metafiles, WmfBlitRecordsCarryBitmaps)
{
    Bytes bitBlt;
    // How far in the DIB starts differs by record: after 16 bytes here, after 20 in the stretching
    // record, which also has a source size, and after 18 in the last, whose second field is the
    // number of scan lines, 3 like the height of its DIB.
    bitBlt.u32(0x00CC0020).zeros(12).raw(solidDib(4, 4, 0x0000FF));
    Bytes stretchBlt;
    stretchBlt.u32(0x00CC0020).zeros(16).raw(solidDib(2, 6, 0xFF0000));
    Bytes toDevice;
    toDevice.u16(0).u16(3).u16(0).zeros(12).raw(solidDib(3, 3, 0x00FF00));
    const std::string data = wmf({wmfRecord(0x0940, bitBlt).str(), wmfRecord(0x0B41, stretchBlt).str(),
                                  wmfRecord(0x0D33, toDevice).str()});
    const std::optional<PictureImage> image = decode(PictureKind::Wmf, data);
    ASSERT_TRUE(image);
    // 4 by 4 is 16 pixels, against 12 and 9 for the other two.
    EXPECT_EQ(load(*image).size(), QSize(4, 4));
    EXPECT_EQ(load(*image).pixel(1, 1), qRgb(0, 0, 255));
    // The stretched one once the larger is gone.
    const std::optional<PictureImage> second = decode(PictureKind::Wmf, wmf({wmfRecord(0x0B41, stretchBlt).str()}));
    ASSERT_TRUE(second);
    EXPECT_EQ(load(*second).size(), QSize(2, 6));
}

TEST(Metafiles, EmfKeptInTwoWmfComments)
{
    const std::string inner = emf({stretchDiBits(solidDib(6, 2, 0x00FF00))});
    // The metafile is 88 + 160 + 20 = 268 bytes, so the cut at 134 falls inside the bitmap record,
    // which runs from 88 to 248. Neither half is of use alone; the test passes only if the two are
    // joined.
    const std::size_t half = inner.size() / 2;
    auto comment = [&](std::string_view part) {
        Bytes p;
        // The byte count covers the 34 bytes of fields from the identifier to the total, then the
        // part itself. Each comment states the number of comments, 2, the length of its own part
        // and, last, the length of the whole metafile.
        p.u16(15).u16(static_cast<std::uint32_t>(34 + part.size())).u32(0x43464D57).u32(1).u32(0x10000).u16(0);
        p.u32(0).u32(2).u32(static_cast<std::uint32_t>(part.size())).u32(0);
        p.u32(static_cast<std::uint32_t>(inner.size())).raw(part);
        return wmfRecord(0x0626, p).str();
    };
    const std::string data = wmf({comment(std::string_view(inner).substr(0, half)),
                                  comment(std::string_view(inner).substr(half))});
    const std::optional<PictureImage> image = decode(PictureKind::Wmf, data);
    ASSERT_TRUE(image);
    EXPECT_EQ(load(*image).size(), QSize(6, 2));
}

TEST(Metafiles, EmfPlusImageInOneRecord)
{
    const std::string png = readFile("small.png");
    const std::string data = emf({emfPlusComment(emfPlusObject(emfPlusImage(png, 12, 8), false))});
    const std::optional<PictureImage> image = decode(PictureKind::Emf, data);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format, ImageFormat::Png);
    // The embedded PNG must come out byte for byte, without the 28 bytes of object fields in front
    // of it.
    EXPECT_EQ(image->bytes, png);
}

TEST(Metafiles, EmfPlusImageSplitOverComments)
{
    const std::string jpeg = readFile("small.jpg");
    const std::string object = emfPlusImage(jpeg, 12, 8);
    const std::uint32_t total = static_cast<std::uint32_t>(object.size());
    const std::string_view view = object;
    // The first part holds the 28 bytes of fields and 72 of the JPEG. A bitmap record between the
    // parts must not break the joining, and its 9 pixels lose to the 96 of the joined image.
    const std::string data = emf({emfPlusComment(emfPlusObject(view.substr(0, 100), true, total)),
                                  stretchDiBits(solidDib(3, 3, 0x0000FF)),
                                  emfPlusComment(emfPlusObject(view.substr(100), true, total))});
    const std::optional<PictureImage> image = decode(PictureKind::Emf, data);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format, ImageFormat::Jpeg);
    EXPECT_EQ(image->bytes, jpeg);
}

TEST(Bitmaps, DeviceDependentMonochromeRows)
{
    // 3 by 2, one bit a pixel, rows of \wbmwidthbytes 2: a set bit is white.
    PictureInfo info;
    info.kind = PictureKind::Ddb;
    info.picw = 3;
    info.pich = 2;
    // Three pixels would fit in one byte; the second byte of each row is padding that has to be
    // stepped over.
    info.widthBytes = 2;
    // The length is given because the data contains zero bytes. 0x40 is 0100 0000, so only the
    // middle pixel of the first row is white; 0xA0 is 1010 0000, so the outer two of the second
    // row are. The first row stored is the top one.
    const std::string rows("\x40\x00\xA0\x00", 4);
    const std::optional<PictureImage> image = decodePicture(info, rows);
    ASSERT_TRUE(image);
    const QImage loaded = load(*image);
    ASSERT_EQ(loaded.size(), QSize(3, 2));
    EXPECT_EQ(loaded.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(loaded.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(loaded.pixel(0, 1), qRgb(255, 255, 255));
    EXPECT_EQ(loaded.pixel(1, 1), qRgb(0, 0, 0));
}

// ---- Damaged and unsupported data

struct Damaged {
    const char *name;
    PictureKind kind;
    std::string data;
};

void PrintTo(const Damaged &row, std::ostream *out)
{
    *out << row.name;
}

class DamagedPictureTest : public testing::TestWithParam<Damaged> {};

TEST_P(DamagedPictureTest, GivesNothing)
{
    // Damage must lead to an empty optional, never to a partly filled image.
    EXPECT_FALSE(decode(GetParam().kind, GetParam().data));
}

// Overwrites `bytes` bytes at `offset`, low byte first, in a copy, so calls can be nested to
// change two fields. The range must lie within the data, as the index is not checked. PNG numbers
// are high byte first and so read the other way round: 0x00FFFF7F is stored as 7F FF FF 00, a
// chunk length of 0x7FFFFF00.
std::string patched(std::string data, std::size_t offset, std::uint32_t value, int bytes = 4)
{
    for (int i = 0; i < bytes; ++i)
        data[offset + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
    return data;
}

// Most rows spoil one thing in data that is otherwise whole, so that a single check has to refuse
// it. For the DIB rows the offsets are those of the info header: 4 width, 8 height, 12 planes, 14
// bits a pixel, 16 compression and 32 colours used.
std::vector<Damaged> damagedPictures()
{
    const std::string png = readFile("small.png");
    const std::string jpeg = readFile("small.jpg");
    const std::string dib = readFile("rgb24.dib");
    const std::string rle = readFile("rle8.dib");
    const std::string wmfFile = readFile("writer-picture.wmf");
    const std::string emfFile = readFile("draw-picture.emf");
    const std::size_t emfDib = 0x170;   // the EMR_STRETCHDIBITS record of draw-picture.emf
    // An 8-bit bitmap that would be whole with colours, but whose table holds palette indices.
    Bytes paletteIndices = infoHeader(2, 2, 8);
    // 256 table entries of four bytes, then two rows of two pixels, each padded to four bytes. The
    // length is right, so only the usage value passed to stretchDiBits() can be the ground for
    // refusing it.
    paletteIndices.zeros(1024 + 8);
    const std::string paletteIndexDib = paletteIndices.str();
    return {
        {"Empty", PictureKind::Png, ""},
        {"UnknownKind", PictureKind::Unknown, png},
        {"PngTruncatedSignature", PictureKind::Png, png.substr(0, 6)},
        {"PngWithoutHeaderChunk", PictureKind::Png, png.substr(0, 8) + std::string(30, 'x')},
        {"PngZeroWidth", PictureKind::Png, patched(png, 16, 0)},
        {"PngHugeSize", PictureKind::Png, patched(patched(png, 16, 0x00FFFFFF), 20, 0x00FFFFFF)},
        // Its first text chunk (at 176) claiming some 2 GB: the PNG loader allocated them (found by
        // the builder's fuzz target). And the picture cut inside its second text chunk (225 to 274).
        {"PngChunkLongerThanTheData", PictureKind::Png, patched(png, 176, 0x00FFFF7F)},
        {"PngCutInAChunk", PictureKind::Png, png.substr(0, 250)},
        {"GifCutInItsScreen", PictureKind::Png, std::string("GIF89a\x0c\x00", 8)},
        {"GifOfNoSize", PictureKind::Png, std::string("GIF89a\x00\x00\x08\x00\x00\x00\x00", 13)},
        {"JpegCutBeforeFrame", PictureKind::Jpeg, jpeg.substr(0, 10)},
        {"JpegSegmentPastTheEnd", PictureKind::Jpeg, std::string("\xFF\xD8\xFF\xE0\xFF\xF0", 6)},
        {"JpegZeroSegmentLength", PictureKind::Jpeg, std::string("\xFF\xD8\xFF\xE0\x00\x00\xFF\xC0", 8)},
        {"DibTruncatedHeader", PictureKind::Dib, dib.substr(0, 30)},
        {"DibTruncatedPixels", PictureKind::Dib, dib.substr(0, dib.size() - 1)},
        {"DibUnknownHeaderSize", PictureKind::Dib, patched(dib, 0, 44)},
        {"DibZeroWidth", PictureKind::Dib, patched(dib, 4, 0)},
        {"DibZeroHeight", PictureKind::Dib, patched(dib, 8, 0)},
        {"DibLowestHeight", PictureKind::Dib, patched(dib, 8, 0x80000000u)},
        {"DibHugeSize", PictureKind::Dib, patched(patched(dib, 4, 60000), 8, 60000)},
        {"DibBitCount7", PictureKind::Dib, patched(dib, 14, 7, 2)},
        {"DibBitCount0", PictureKind::Dib, patched(dib, 14, 0, 2)},
        {"DibTwoPlanes", PictureKind::Dib, patched(dib, 12, 2, 2)},
        {"DibUnknownCompression", PictureKind::Dib, patched(dib, 16, 9)},
        {"DibRle8With24Bits", PictureKind::Dib, patched(dib, 16, 1)},
        {"DibBitfieldsWith24Bits", PictureKind::Dib, patched(dib, 16, 3)},
        {"DibColoursPastTheEnd", PictureKind::Dib, patched(dib, 32, 0x40000000)},
        {"DibMoreColoursThanBits", PictureKind::Dib, patched(rle, 32, 257)},
        {"DibRleTopDown", PictureKind::Dib, patched(rle, 8, static_cast<std::uint32_t>(-8))},
        {"DibRleWithoutData", PictureKind::Dib, rle.substr(0, 40 + 256 * 4)},
        {"DibRleSizeOutOfAllProportion", PictureKind::Dib, patched(patched(rle, 4, 8000), 8, 8000)},
        {"DibPngWithoutPng", PictureKind::Dib, patched(dib, 16, 5)},
        {"WmfTruncatedHeader", PictureKind::Wmf, wmfFile.substr(0, 10)},
        {"WmfBadHeaderSize", PictureKind::Wmf, patched(wmfFile, 2, 8, 2)},
        {"WmfRecordSizeZero", PictureKind::Wmf, patched(wmfFile, 18, 0)},
        {"WmfRecordPastTheEnd", PictureKind::Wmf, patched(wmfFile, 18, 0x7FFFFFFF)},
        {"WmfCutInsideTheBitmap", PictureKind::Wmf, wmf({stretchDib(dib)}).substr(0, 18 + 100)},
        {"WmfCommentClaimsHugeEmf", PictureKind::Wmf, patched(wmfFile.substr(0, 0x3fa), 18 + 40, 0x7FFFFFFF)},
        {"WmfOnlyVectorRecords", PictureKind::Wmf, wmf({wmfRecord(0x0418, std::string(8, '\0')).str()})},
        {"EmfWithoutSignature", PictureKind::Emf, patched(emfFile, 40, 0)},
        {"EmfRecordSizeZero", PictureKind::Emf, patched(emfFile, 0x6C + 4, 0)},
        {"EmfBitmapOffsetPastRecord", PictureKind::Emf, patched(emfFile, emfDib + 48, 0xFFFFFFF0u)},
        {"EmfBitsLengthPastRecord", PictureKind::Emf, patched(emfFile, emfDib + 60, 0x7FFFFFFF)},
        {"EmfPaletteIndices", PictureKind::Emf, emf({stretchDiBits(paletteIndexDib, 40 + 1024, 1)})},
        {"EmfCutInsideTheBitmap", PictureKind::Emf, emfFile.substr(0, emfDib + 200)},
        {"EmfPlusImageTruncated", PictureKind::Emf,
         emf({emfPlusComment(emfPlusObject(emfPlusImage(png.substr(0, 20), 12, 8), false))})},
        {"EmfPlusPartsLargerThanTheirTotal", PictureKind::Emf,
         emf({emfPlusComment(emfPlusObject(emfPlusImage(png, 12, 8), true, 40))})},
        {"DdbWithoutSize", PictureKind::Ddb, std::string(64, '\0')},
    };
}

INSTANTIATE_TEST_SUITE_P(Hostile, DamagedPictureTest, testing::ValuesIn(damagedPictures()),
                         [](const testing::TestParamInfo<Damaged> &info) { return std::string(info.param.name); });

// ---- Hex data

TEST(PictureHex, DigitsInPiecesWithSpacesAndLineBreaks)
{
    // The pieces cut a byte in two: the 4 that ends the second waits for the 7 that begins the
    // third and gives 0x47, the G. Spaces, line breaks and the case of the letters make no
    // difference.
    rtf::PictureHexDecoder decoder;
    decoder.feed("89 50\r\n4e");
    decoder.feed("4");
    decoder.feed("7 0D0a");
    EXPECT_EQ(decoder.bytes(), std::string("\x89PNG\r\n", 6));
}

TEST(PictureHex, OddDigitAtTheEndAndOtherBytesAreDropped)
{
    rtf::PictureHexDecoder decoder;
    // Left after dropping the rest are the digits 4 1 4 2 4, which give 0x41, 0x42 and one digit
    // over. The literal is split so that the 2 is not read as part of the \x80 escape.
    decoder.feed("4g1;4\x80" "2Z4");
    EXPECT_EQ(decoder.take(), "AB");
    decoder.feed("43");
    // Had the leftover 4 been kept, it would have paired with the new 4 to give 0x44, a D.
    EXPECT_EQ(decoder.take(), "C");   // the odd digit of before does not pair with this piece
}

// ---- Display size

struct SizeCase {
    const char *name;
    PictureInfo info;
    // The size of the decoded bitmap in pixels, or 0 when it is not known.
    int pixelWidth;
    int pixelHeight;
    rtf::TwipsSize expected;
};

void PrintTo(const SizeCase &row, std::ostream *out)
{
    *out << row.name;
}

class DisplaySizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(DisplaySizeTest, Twips)
{
    const SizeCase &row = GetParam();
    EXPECT_EQ(rtf::pictureDisplaySize(row.info, row.pixelWidth, row.pixelHeight), row.expected);
}

// The defaults stand for a picture with no goal size, drawn at 100 percent.
PictureInfo sized(PictureKind kind, int picw, int pich, int wgoal = 0, int hgoal = 0, int sx = 100, int sy = 100)
{
    PictureInfo info;
    info.kind = kind;
    info.picw = picw;
    info.pich = pich;
    info.picwgoal = wgoal;
    info.pichgoal = hgoal;
    info.scalex = sx;
    info.scaley = sy;
    return info;
}

PictureInfo wmfMapped(int mapMode, int picw, int pich)
{
    PictureInfo info = sized(PictureKind::Wmf, picw, pich);
    // Set apart from sized() because the mapping mode decides which unit picw and pich are in.
    info.wmfMapMode = mapMode;
    return info;
}

// An inch is 1440 twips, so at 96 dpi a pixel is 15: 96 by 48 gives 1440 by 720. Hundredths of a
// millimetre make 2540 to the inch. Scales are percentages, so 180 at 400 gives 720, and a scale
// of zero or less counts as 100. With one goal side, the other follows the pixels: 600 for 40 by
// 20 gives 300. Results are capped at 1 << 24, and the products on the way there are too large for
// 32 bits.
const SizeCase SIZE_CASES[] = {
    // LibreOffice: \picw in pixels, the goal in twips, a scale of 400.
    {"GoalTimesScale", sized(PictureKind::Wmf, 12, 8, 180, 120, 400, 400), 12, 8, {720, 480}},
    {"GoalBeatsPixels", sized(PictureKind::Png, 0, 0, 3000, 2250), 400, 300, {3000, 2250}},
    {"ScalesApartFromEachOther", sized(PictureKind::Png, 0, 0, 1000, 1000, 50, 200), 0, 0, {500, 2000}},
    {"PixelsAt96Dpi", sized(PictureKind::Jpeg, 0, 0), 96, 48, {1440, 720}},
    // Word writes \picw of a PNG in hundredths of a millimetre; its own pixels are surer.
    {"PngPixelsBeforePicw", sized(PictureKind::Png, 5292, 3969), 200, 150, {3000, 2250}},
    {"BitmapPicwInPixels", sized(PictureKind::Dib, 20, 10), 0, 0, {300, 150}},
    {"EmfPicwInHundredthsOfMm", sized(PictureKind::Emf, 2540, 1270), 5, 5, {1440, 720}},
    {"WmfAnisotropicIsHimetric", wmfMapped(8, 5080, 2540), 0, 0, {2880, 1440}},
    {"WmfTextIsPixels", wmfMapped(1, 96, 96), 0, 0, {1440, 1440}},
    {"WmfLoEnglish", wmfMapped(4, 100, 50), 0, 0, {1440, 720}},
    {"WmfTwips", wmfMapped(6, 777, 333), 0, 0, {777, 333}},
    {"WmfWithoutPicwTakesBitmapPixels", sized(PictureKind::Wmf, 0, 0), 10, 20, {150, 300}},
    {"OneGoalSideKeepsProportions", sized(PictureKind::Png, 0, 0, 600, 0), 40, 20, {600, 300}},
    {"OtherGoalSideKeepsProportions", sized(PictureKind::Png, 0, 0, 0, 600), 40, 20, {1200, 600}},
    {"ZeroScaleMeansUnscaled", sized(PictureKind::Png, 0, 0, 100, 100, 0, -5), 0, 0, {100, 100}},
    {"NothingKnown", sized(PictureKind::Wmf, 0, 0), 0, 0, {0, 0}},
    {"NegativeExtentsAreNoSize", sized(PictureKind::Wmf, -100, -100), 0, 0, {0, 0}},
    {"HugeValuesStayInRange", sized(PictureKind::Emf, 2000000000, 2000000000, 0, 0, 2000000000, 2000000000), 0, 0,
     {1 << 24, 1 << 24}},
};

INSTANTIATE_TEST_SUITE_P(Sizes, DisplaySizeTest, testing::ValuesIn(SIZE_CASES),
                         [](const testing::TestParamInfo<SizeCase> &info) { return std::string(info.param.name); });

} // namespace
