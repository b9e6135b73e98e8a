// Picture data to image files: PNG and JPEG checked and passed on, bitmaps wrapped as BMP files, and
// the bitmaps that Windows metafiles (WMF, EMF, EMF+) carry taken out of their records. Every read
// goes through the bounds checks at the top of this file; nothing here trusts a length in the data.
#include "rtfpicture.h"
#include "rtfunits.h"

#include "bytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

namespace rtf {

namespace {

// Limits on what is taken as a picture. Pictures in a word processor's document are a few thousand
// pixels across; the limits only keep a damaged header from making the image loader allocate
// gigabytes (a tiny PNG or RLE bitmap can claim any size).
constexpr std::size_t MAX_PICTURE_BYTES = std::size_t{1} << 28;
constexpr std::int64_t MAX_SIDE = 1 << 16;
constexpr std::int64_t MAX_PIXELS = std::int64_t{1} << 26;
// An RLE pair paints at most 255 pixels, but a delta escape may skip many more: this bound only
// refuses headers whose size has nothing to do with their data.
constexpr std::int64_t MAX_RLE_PIXELS_PER_BYTE = 1024;
// Twips a display size may reach: about 18 metres, far beyond any page, small enough for int sums.
constexpr std::int64_t MAX_TWIPS = 1 << 24;

// ---- Bounds-checked little- and big-endian reads

bool fits(std::string_view data, std::size_t offset, std::size_t length)
{
    return offset <= data.size() && length <= data.size() - offset;
}

// The reads give 0 past the end; callers check fits() first, this is only the last line of defence.
std::uint32_t byteAt(std::string_view data, std::size_t offset)
{
    return offset < data.size() ? static_cast<unsigned char>(data[offset]) : 0u;
}

std::uint16_t u16(std::string_view data, std::size_t offset)
{
    return static_cast<std::uint16_t>(byteAt(data, offset) | byteAt(data, offset + 1) << 8);
}

std::uint32_t u32(std::string_view data, std::size_t offset)
{
    return byteAt(data, offset) | byteAt(data, offset + 1) << 8 | byteAt(data, offset + 2) << 16
        | byteAt(data, offset + 3) << 24;
}

std::int32_t i32(std::string_view data, std::size_t offset)
{
    return static_cast<std::int32_t>(u32(data, offset));
}

std::uint32_t u16be(std::string_view data, std::size_t offset)
{
    return byteAt(data, offset) << 8 | byteAt(data, offset + 1);
}

std::uint32_t u32be(std::string_view data, std::size_t offset)
{
    return byteAt(data, offset) << 24 | byteAt(data, offset + 1) << 16 | byteAt(data, offset + 2) << 8
        | byteAt(data, offset + 3);
}

// The part of `data` at [offset, offset + length), or nothing when it does not lie inside.
std::optional<std::string_view> slice(std::string_view data, std::uint64_t offset, std::uint64_t length)
{
    if (offset > data.size() || length > data.size() - offset)
        return std::nullopt;
    return data.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

void putU16(std::string &out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}

void putU32(std::string &out, std::uint32_t value)
{
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}

// A BITMAPFILEHEADER: the signature, the file's size and where its pixels begin.
void putFileHeader(std::string &out, std::uint32_t fileSize, std::uint32_t pixelsAt)
{
    out += "BM";
    putU32(out, fileSize);
    putU32(out, 0);   // two reserved words
    putU32(out, pixelsAt);
}

bool saneSize(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= MAX_SIDE && height <= MAX_SIDE && width * height <= MAX_PIXELS;
}

// ---- PNG and JPEG

constexpr std::string_view PNG_SIGNATURE{"\x89PNG\r\n\x1a\n", 8};

std::optional<PictureImage> checkedPng(std::string_view data)
{
    // The signature, then the IHDR chunk, which must come first.
    if (!data.starts_with(PNG_SIGNATURE) || !fits(data, 8, 25) || u32be(data, 8) != 13
        || data.substr(12, 4) != "IHDR")
        return std::nullopt;
    const std::int64_t width = u32be(data, 16);
    const std::int64_t height = u32be(data, 20);
    if (!saneSize(width, height))
        return std::nullopt;
    // Each chunk's length must lie inside the data: the PNG loader allocates a text or other
    // ancillary chunk whole, as long as its length says, before reading it, so a damaged length
    // asks for gigabytes. The walk ends at the image's end (IEND) or the data's.
    for (std::size_t pos = 8; fits(data, pos, 8);) {
        const std::uint32_t length = u32be(data, pos);
        if (!fits(data, pos + 8, std::size_t{length} + 4))
            return std::nullopt;
        if (data.substr(pos + 4, 4) == "IEND")
            break;
        pos += 12 + std::size_t{length};
    }
    return PictureImage{ImageFormat::Png, std::string(data), static_cast<int>(width), static_cast<int>(height)};
}

std::optional<PictureImage> checkedJpeg(std::string_view data)
{
    if (!fits(data, 0, 4) || byteAt(data, 0) != 0xFF || byteAt(data, 1) != 0xD8)
        return std::nullopt;
    // Walks the marker segments up to the frame header, which holds the size.
    std::size_t pos = 2;
    while (pos < data.size()) {
        if (byteAt(data, pos) != 0xFF)
            return std::nullopt;
        while (pos < data.size() && byteAt(data, pos) == 0xFF)
            ++pos;   // fill bytes
        if (pos >= data.size())
            return std::nullopt;
        const std::uint32_t marker = byteAt(data, pos++);
        if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7))
            continue;   // markers without a segment
        if (marker == 0xD9 || marker == 0xDA || !fits(data, pos, 2))
            return std::nullopt;   // image data or the end before any frame header
        const std::size_t length = u16be(data, pos);
        if (length < 2 || !fits(data, pos, length))
            return std::nullopt;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 7)
                return std::nullopt;
            const std::int64_t height = u16be(data, pos + 3);
            const std::int64_t width = u16be(data, pos + 5);
            if (!saneSize(width, height))
                return std::nullopt;
            return PictureImage{ImageFormat::Jpeg, std::string(data), static_cast<int>(width),
                                static_cast<int>(height)};
        }
        pos += length;
    }
    return std::nullopt;
}

// A GIF file: its signature and a logical screen of some size; the loader reads the rest.
std::optional<PictureImage> checkedGif(std::string_view data)
{
    if (data.size() < 13 || !(data.starts_with("GIF87a") || data.starts_with("GIF89a")))
        return std::nullopt;
    const int width = u16(data, 6);
    const int height = u16(data, 8);
    if (width == 0 || height == 0)
        return std::nullopt;
    return PictureImage{ImageFormat::Gif, std::string(data), width, height};
}

std::optional<PictureImage> checkedPngOrJpeg(std::string_view data)
{
    if (data.starts_with(PNG_SIGNATURE))
        return checkedPng(data);
    return checkedJpeg(data);
}

// An image file under \pngblip or \jpegblip: writers put GIF data there too (Word keeps a pasted
// GIF's bytes), and the data's own signature says what it is.
std::optional<PictureImage> checkedImageFile(std::string_view data)
{
    if (data.starts_with("GIF8"))
        return checkedGif(data);
    return checkedPngOrJpeg(data);
}

// ---- Device-independent bitmaps

enum : std::uint32_t {
    BI_RGB = 0,
    BI_RLE8 = 1,
    BI_RLE4 = 2,
    BI_BITFIELDS = 3,
    BI_JPEG = 4,
    BI_PNG = 5,
};

// A bitmap found in the data: its header (info header, masks, colour table) and exactly the pixel
// data it calls for, both still pointing into the data. For BI_JPEG and BI_PNG the pixels are a
// whole image file, and the header may be empty (EMF+ images).
struct Dib {
    std::string_view header;
    std::string_view pixels;
    std::uint32_t compression = BI_RGB;
    std::int64_t width = 0;
    std::int64_t height = 0;   // always positive here; the header keeps its own sign
};

// What a DIB's info header says: the bitmap's size and layout, and the lengths of what follows
// the info header before the pixels.
struct DibHeader {
    std::uint32_t size = 0;   // of the info header itself
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative for rows stored top down
    std::uint32_t planes = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t sizeImage = 0;
    std::uint64_t colours = 0;     // entries of the colour table
    std::uint64_t entrySize = 4;   // bytes of one entry
    std::uint64_t masks = 0;       // bytes of channel masks after the info header
};

// BITMAPCOREHEADER: 16-bit sizes, RGB triples in the colour table.
std::optional<DibHeader> readCoreHeader(std::string_view info)
{
    if (!fits(info, 0, 12))
        return std::nullopt;
    DibHeader header;
    header.size = 12;
    header.width = u16(info, 4);
    header.height = u16(info, 6);
    header.planes = u16(info, 8);
    header.bitCount = u16(info, 10);
    if (header.bitCount != 1 && header.bitCount != 4 && header.bitCount != 8 && header.bitCount != 24)
        return std::nullopt;
    header.colours = header.bitCount <= 8 ? 1u << header.bitCount : 0;
    header.entrySize = 3;
    return header;
}

// Whether the bit count goes with the compression; run-length rows are stored bottom up only.
bool knownLayout(const DibHeader &header)
{
    const std::uint32_t bits = header.bitCount;
    switch (header.compression) {
    case BI_RGB:
        return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case BI_RLE8:
    case BI_RLE4:
        return bits == (header.compression == BI_RLE8 ? 8u : 4u) && header.height >= 0;
    case BI_BITFIELDS:
        return bits == 16 || bits == 32;
    case BI_JPEG:
    case BI_PNG:
        return true;
    default:
        return false;
    }
}

// BITMAPINFOHEADER and its longer forms, which hold the channel masks themselves.
std::optional<DibHeader> readInfoHeader(std::string_view info, std::uint32_t size)
{
    if (!fits(info, 0, size))
        return std::nullopt;
    DibHeader header;
    header.size = size;
    header.width = i32(info, 4);
    header.height = i32(info, 8);
    header.planes = u16(info, 12);
    header.bitCount = u16(info, 14);
    header.compression = u32(info, 16);
    header.sizeImage = u32(info, 20);
    const std::uint32_t used = u32(info, 32);
    if (!knownLayout(header))
        return std::nullopt;
    if (header.compression == BI_BITFIELDS && size == 40)
        header.masks = 12;
    if (header.bitCount <= 8 && header.compression != BI_JPEG && header.compression != BI_PNG) {
        const std::uint32_t full = 1u << header.bitCount;
        if (used > full)
            return std::nullopt;
        header.colours = used ? used : full;
    } else {
        header.colours = used;   // an optional palette for display on 8-bit screens, present in the file
    }
    return header;
}

std::optional<DibHeader> readDibHeader(std::string_view info)
{
    if (!fits(info, 0, 4))
        return std::nullopt;
    const std::uint32_t size = u32(info, 0);
    if (size == 12)
        return readCoreHeader(info);
    if (size == 40 || size == 52 || size == 56 || size == 108 || size == 124)
        return readInfoHeader(info, size);
    return std::nullopt;
}

// The pixels a bitmap calls for at the start of `available`, once its height is made positive.
// Compressed data takes what sizeImage says when that is there, else all there is; rows take
// exactly their padded length each.
std::optional<std::string_view> dibPixels(const DibHeader &header, std::string_view available)
{
    const std::uint32_t sizeImage = header.sizeImage;
    const std::string_view compressed = sizeImage && sizeImage <= available.size() ? available.substr(0, sizeImage)
                                                                                    : available;
    if (header.compression == BI_JPEG || header.compression == BI_PNG)
        return compressed;
    if (header.compression == BI_RLE8 || header.compression == BI_RLE4) {
        const auto bytes = static_cast<std::int64_t>(compressed.size());
        if (compressed.empty() || header.width * header.height > bytes * MAX_RLE_PIXELS_PER_BYTE)
            return std::nullopt;
        return compressed;
    }
    const std::uint64_t stride = (static_cast<std::uint64_t>(header.width) * header.bitCount + 31) / 32 * 4;
    return slice(available, 0, stride * static_cast<std::uint64_t>(header.height));
}

// Reads a DIB whose info header starts `info`. The pixels follow the colour table in `info` when
// `bits` is not given (a packed DIB), else they are `bits` (the two parts EMF records point to).
// `paletteIndices` says the colour table holds indices into a logical palette (DIB_PAL_COLORS),
// which cannot be resolved outside the metafile.
std::optional<Dib> readDib(std::string_view info, std::optional<std::string_view> bits, bool paletteIndices)
{
    std::optional<DibHeader> header = readDibHeader(info);
    if (!header)
        return std::nullopt;
    if (header->height < 0)
        header->height = -header->height;   // rows stored top down
    if (header->planes != 1 || !saneSize(header->width, header->height))
        return std::nullopt;
    if (paletteIndices && header->colours > 0)
        return std::nullopt;
    const std::uint64_t headerBytes = header->size + header->masks + header->colours * header->entrySize;
    const std::optional<std::string_view> headerPart = slice(info, 0, headerBytes);
    if (!headerPart)
        return std::nullopt;
    const std::optional<std::string_view> pixels = dibPixels(*header, bits ? *bits : info.substr(headerPart->size()));
    if (!pixels)
        return std::nullopt;
    return Dib{*headerPart, *pixels, header->compression, header->width, header->height};
}

// A bitmap as an image file: a BMP file with a BITMAPFILEHEADER in front, or the PNG or JPEG file a
// BI_PNG or BI_JPEG bitmap holds.
std::optional<PictureImage> imageOfDib(const Dib &dib)
{
    if (dib.compression == BI_JPEG || dib.compression == BI_PNG) {
        std::optional<PictureImage> image = checkedPngOrJpeg(dib.pixels);
        if (image && !dib.header.empty() && (image->width != dib.width || image->height != dib.height))
            return std::nullopt;
        return image;
    }
    // The 52- and 56-byte headers, which only add the masks to the 40-byte one, are not read by
    // every loader: they become the 40-byte header with the three masks after it.
    std::string_view header = dib.header;   // info header, masks and colour table as they come
    std::string_view masks;
    std::string_view colours;
    const std::uint32_t headerSize = u32(header, 0);
    const bool shortened = headerSize == 52 || headerSize == 56;
    if (shortened) {
        masks = dib.compression == BI_BITFIELDS ? header.substr(40, 12) : std::string_view();
        colours = header.substr(headerSize);
        header = header.substr(0, 40);
    }
    constexpr std::uint32_t FILE_HEADER = 14;
    const std::size_t headers = FILE_HEADER + header.size() + masks.size() + colours.size();
    const std::size_t total = headers + dib.pixels.size();
    if (total > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    PictureImage image{ImageFormat::Bmp, {}, static_cast<int>(dib.width), static_cast<int>(dib.height)};
    std::string &out = image.bytes;
    out.reserve(total);
    putFileHeader(out, static_cast<std::uint32_t>(total), static_cast<std::uint32_t>(headers));
    if (shortened) {
        putU32(out, 40);
        out += header.substr(4);
    } else {
        out += header;
    }
    out += masks;
    out += colours;
    out += dib.pixels;
    return image;
}

// ---- Device-dependent bitmaps (\wbitmap)

// A 40-byte BITMAPINFOHEADER for uncompressed rows at 96 dots per inch, a negative height for rows
// stored top down; a colour table, if any, is the whole one for the bit count.
void putRgbInfoHeader(std::string &out, std::int64_t width, std::int64_t height, std::uint32_t bitCount,
                      std::uint32_t imageBytes)
{
    putU32(out, 40);
    putU32(out, static_cast<std::uint32_t>(width));
    putU32(out, static_cast<std::uint32_t>(height));
    putU16(out, 1);
    putU16(out, bitCount);
    putU32(out, BI_RGB);
    putU32(out, imageBytes);
    putU32(out, 3780);   // 96 dots per inch, in dots per metre
    putU32(out, 3780);
    putU32(out, 0);
    putU32(out, 0);
}

// The rows of a \wbitmap are stored top down, each padded to an even length; only the layouts whose
// colours do not depend on the screen that made them can be read: one bit (black and white) or true
// colour.
std::optional<PictureImage> imageOfDdb(const PictureInfo &info, std::string_view data)
{
    const std::int64_t width = info.picw;
    const std::int64_t height = info.pich;
    const std::int64_t bitCount = info.bitsPerPixel;
    if (info.planes != 1 || (bitCount != 1 && bitCount != 24 && bitCount != 32) || !saneSize(width, height))
        return std::nullopt;
    const std::int64_t rowBytes = (width * bitCount + 7) / 8;
    const std::int64_t inStride = info.widthBytes > 0 ? info.widthBytes : (rowBytes + 1) / 2 * 2;
    if (inStride < rowBytes || inStride > MAX_SIDE * 4 || !fits(data, 0, static_cast<std::size_t>(inStride * height)))
        return std::nullopt;
    const std::int64_t outStride = (width * bitCount + 31) / 32 * 4;
    const std::uint32_t palette = bitCount == 1 ? 8 : 0;
    const std::uint32_t offset = 14 + 40 + palette;
    const std::int64_t total = offset + outStride * height;

    PictureImage image{ImageFormat::Bmp, {}, static_cast<int>(width), static_cast<int>(height)};
    std::string &out = image.bytes;
    out.reserve(static_cast<std::size_t>(total));
    putFileHeader(out, static_cast<std::uint32_t>(total), offset);
    putRgbInfoHeader(out, width, -height, static_cast<std::uint32_t>(bitCount),   // top down, as the rows come
                     static_cast<std::uint32_t>(outStride * height));
    if (palette) {
        putU32(out, 0x000000);   // a clear bit draws in black
        putU32(out, 0xFFFFFF);
    }
    for (std::int64_t row = 0; row < height; ++row) {
        out += data.substr(static_cast<std::size_t>(row * inStride), static_cast<std::size_t>(rowBytes));
        out.append(static_cast<std::size_t>(outStride - rowBytes), '\0');
    }
    return image;
}

// ---- Metafiles

// The largest bitmap found so far in a metafile's records.
class LargestBitmap {
public:
    void offer(const std::optional<Dib> &dib)
    {
        if (dib && dib->width * dib->height > m_area && usable(*dib)) {
            m_area = dib->width * dib->height;
            m_dib = *dib;
        }
    }
    void offer(std::optional<PictureImage> image)
    {
        if (image && std::int64_t{image->width} * image->height > m_area) {
            m_area = std::int64_t{image->width} * image->height;
            m_dib.reset();
            m_image = std::move(image);
        }
    }
    std::optional<PictureImage> take()
    {
        if (m_dib)
            return imageOfDib(*m_dib);
        return std::move(m_image);
    }

private:
    // Bitmaps that hold a PNG or JPEG file are checked before they are chosen; the others are
    // already whole.
    static bool usable(const Dib &dib)
    {
        if (dib.compression != BI_JPEG && dib.compression != BI_PNG)
            return true;
        return imageOfDib(dib).has_value();
    }

    std::int64_t m_area = 0;
    std::optional<Dib> m_dib;
    std::optional<PictureImage> m_image;
};

// EMF+ records, carried in EMF comments. An image object holds, for a pasted picture, the original
// PNG or JPEG file; a large object is split over several records that each say they continue.
class EmfPlusReader {
public:
    explicit EmfPlusReader(std::size_t limit) : m_limit(limit) {}

    void read(std::string_view records, LargestBitmap &found)
    {
        constexpr std::uint16_t OBJECT = 0x4008;
        constexpr std::uint32_t IMAGE = 5;
        std::size_t pos = 0;
        while (fits(records, pos, 12)) {
            const std::uint16_t type = u16(records, pos);
            const std::uint16_t flags = u16(records, pos + 2);
            const std::uint32_t size = u32(records, pos + 4);
            const std::uint32_t dataSize = u32(records, pos + 8);
            if (size < 12 || !fits(records, pos, size) || dataSize > size - 12)
                return;
            const std::string_view data = records.substr(pos + 12, dataSize);
            pos += size;
            if (type != OBJECT || (flags >> 8 & 0x7F) != IMAGE)
                continue;
            if (flags & 0x8000) {
                readPart(flags, data, found);
            } else {
                m_pending.clear();
                readImage(data, found);
            }
        }
    }

private:
    // A part of a larger object, whose total size comes first; the object is read once it is whole.
    void readPart(std::uint16_t flags, std::string_view data, LargestBitmap &found)
    {
        if (data.size() < 4)
            return;
        const std::uint32_t total = u32(data, 0);
        data.remove_prefix(4);
        if (m_pending.empty() || (flags & 0xFF) != m_objectId || total != m_total) {
            m_pending.clear();
            m_objectId = flags & 0xFF;
            m_total = total;
        }
        if (total > m_limit || data.size() > total - m_pending.size()) {
            m_pending.clear();
            return;
        }
        m_pending += data;
        if (m_pending.size() == total) {
            readImage(m_pending, found);
            m_pending.clear();
        }
    }

    static void readImage(std::string_view image, LargestBitmap &found)
    {
        constexpr std::uint32_t BITMAP = 1;
        constexpr std::uint32_t COMPRESSED = 1;
        // Graphics version, image type, then width, height, stride, pixel format and bitmap type.
        if (!fits(image, 0, 28) || u32(image, 4) != BITMAP || u32(image, 24) != COMPRESSED)
            return;
        const std::string_view file = image.substr(28);
        if (file.starts_with("BM") && fits(file, 0, 14)) {
            // Made into a file at once: the object's parts may live in a buffer about to be reused.
            const std::optional<Dib> dib = readDib(file.substr(14), std::nullopt, false);
            found.offer(dib ? imageOfDib(*dib) : std::nullopt);
        } else {
            found.offer(checkedPngOrJpeg(file));
        }
    }

    std::size_t m_limit;
    std::string m_pending;
    std::uint32_t m_objectId = 0;
    std::uint32_t m_total = 0;
};

enum : std::uint32_t {
    EMR_HEADER = 1,
    EMR_EOF = 14,
    EMR_GDICOMMENT = 70,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_SETDIBITSTODEVICE = 80,
    EMR_STRETCHDIBITS = 81,
    EMR_ALPHABLEND = 114,
    EMR_TRANSPARENTBLT = 116,
};

constexpr std::uint32_t EMF_SIGNATURE = 0x464D4520;      // " EMF"
constexpr std::uint32_t EMF_PLUS_COMMENT = 0x2B464D45;   // "EMF+"
constexpr std::uint32_t DIB_PAL_COLORS = 1;

// The bitmap an EMF record points to: the info header and the pixels each at an offset from the
// record's start, with their lengths.
std::optional<Dib> emfRecordDib(std::string_view record, std::size_t fields, std::size_t usage)
{
    if (!fits(record, fields, 16) || !fits(record, usage, 4))
        return std::nullopt;
    const std::uint32_t cbBmi = u32(record, fields + 4);
    if (cbBmi == 0)
        return std::nullopt;   // a pattern fill without a bitmap
    const std::optional<std::string_view> info = slice(record, u32(record, fields), cbBmi);
    const std::optional<std::string_view> bits = slice(record, u32(record, fields + 8), u32(record, fields + 12));
    if (!info || !bits)
        return std::nullopt;
    return readDib(*info, *bits, u32(record, usage) == DIB_PAL_COLORS);
}

bool isEmf(std::string_view data)
{
    return fits(data, 0, 88) && u32(data, 0) == EMR_HEADER && u32(data, 4) >= 88 && u32(data, 40) == EMF_SIGNATURE;
}

void readEmf(std::string_view data, LargestBitmap &found)
{
    if (!isEmf(data))
        return;
    EmfPlusReader emfPlus(data.size());
    std::size_t pos = 0;
    while (fits(data, pos, 8)) {
        const std::uint32_t type = u32(data, pos);
        const std::uint32_t size = u32(data, pos + 4);
        if (size < 8 || !fits(data, pos, size))
            return;
        const std::string_view record = data.substr(pos, size);
        pos += size;
        switch (type) {
        case EMR_EOF:
            return;
        case EMR_STRETCHDIBITS:
        case EMR_SETDIBITSTODEVICE:
            found.offer(emfRecordDib(record, 48, 64));
            break;
        case EMR_BITBLT:
        case EMR_STRETCHBLT:
        case EMR_ALPHABLEND:
        case EMR_TRANSPARENTBLT:
            found.offer(emfRecordDib(record, 84, 80));
            break;
        case EMR_GDICOMMENT:
            if (fits(record, 8, 8) && u32(record, 12) == EMF_PLUS_COMMENT) {
                const std::uint32_t dataSize = u32(record, 8);
                if (dataSize >= 4 && fits(record, 12, dataSize))
                    emfPlus.read(record.substr(16, dataSize - 4), found);
            }
            break;
        default:
            break;
        }
    }
}

enum : std::uint16_t {
    META_EOF = 0x0000,
    META_ESCAPE = 0x0626,
    META_DIBBITBLT = 0x0940,
    META_DIBSTRETCHBLT = 0x0B41,
    META_SETDIBTODEV = 0x0D33,
    META_STRETCHDIB = 0x0F43,
};

constexpr std::uint32_t WMF_PLACEABLE_KEY = 0x9AC6CDD7;
constexpr std::uint16_t MFCOMMENT = 15;
constexpr std::uint32_t WMF_EMF_COMMENT = 0x43464D57;   // "WMFC": a part of an EMF kept in a WMF

// The bitmap a WMF record holds, when it is one of the records that draw one.
std::optional<Dib> wmfRecordDib(std::string_view record, std::uint16_t function)
{
    // The two blits also exist without a bitmap, as a plain raster operation: the record's length
    // tells the forms apart.
    const std::size_t plainBlit = ((function >> 8) + 3) * 2u;
    switch (function) {
    case META_STRETCHDIB:
        if (fits(record, 0, 28))
            return readDib(record.substr(28), std::nullopt, u16(record, 10) == DIB_PAL_COLORS);
        break;
    case META_DIBSTRETCHBLT:
        if (record.size() != plainBlit && fits(record, 0, 26))
            return readDib(record.substr(26), std::nullopt, false);
        break;
    case META_DIBBITBLT:
        if (record.size() != plainBlit && fits(record, 0, 22))
            return readDib(record.substr(22), std::nullopt, false);
        break;
    case META_SETDIBTODEV:
        if (fits(record, 0, 24))
            return readDib(record.substr(24), std::nullopt, u16(record, 6) == DIB_PAL_COLORS);
        break;
    default:
        break;
    }
    return std::nullopt;
}

// The EMF a WMF may carry in comments, gathered part by part; never larger than the WMF itself.
class EmfInWmf {
public:
    explicit EmfInWmf(std::size_t limit) : m_limit(limit) {}

    // A META_ESCAPE record: a part of the EMF when it is such a comment.
    void add(std::string_view record)
    {
        if (!fits(record, 0, 44) || u16(record, 6) != MFCOMMENT || u32(record, 10) != WMF_EMF_COMMENT
            || u32(record, 14) != 1)
            return;
        const std::uint32_t partSize = u32(record, 32);
        const std::uint32_t total = u32(record, 40);
        const std::optional<std::string_view> part = slice(record, 44, partSize);
        if (m_emf.empty())
            m_size = total;
        if (!part || total != m_size || total > m_limit || part->size() > m_size - m_emf.size()) {
            m_emf.clear();
            return;
        }
        m_emf += *part;
    }
    bool whole() const { return !m_emf.empty() && m_emf.size() == m_size; }
    std::string_view data() const { return m_emf; }

private:
    std::size_t m_limit;
    std::string m_emf;
    std::uint32_t m_size = 0;
};

void readWmf(std::string_view data, LargestBitmap &found)
{
    std::size_t pos = fits(data, 0, 4) && u32(data, 0) == WMF_PLACEABLE_KEY ? 22 : 0;
    if (!fits(data, pos, 18) || (u16(data, pos) != 1 && u16(data, pos) != 2) || u16(data, pos + 2) != 9)
        return;
    pos += 18;
    EmfInWmf emf(data.size());
    while (fits(data, pos, 6)) {
        const std::uint64_t size = std::uint64_t{u32(data, pos)} * 2;
        const std::uint16_t function = u16(data, pos + 4);
        if (function == META_EOF || size < 6 || !fits(data, pos, size))
            break;
        const std::string_view record = data.substr(pos, static_cast<std::size_t>(size));
        pos += static_cast<std::size_t>(size);
        if (function == META_ESCAPE)
            emf.add(record);
        else
            found.offer(wmfRecordDib(record, function));
    }
    if (emf.whole()) {
        LargestBitmap inEmf;
        readEmf(emf.data(), inEmf);
        found.offer(inEmf.take());
    }
}

std::optional<PictureImage> largestBitmap(std::string_view data, void (*read)(std::string_view, LargestBitmap &))
{
    LargestBitmap found;
    read(data, found);
    return found.take();
}

// ---- Display size

// Twips in `units` of a WMF mapping mode; those without a unit of their own (MM_ISOTROPIC,
// MM_ANISOTROPIC) give their suggested size in hundredths of a millimetre.
std::int64_t wmfUnitsToTwips(std::int64_t units, int mapMode)
{
    switch (mapMode) {
    case 1:  return units * TWIPS_PER_PIXEL;      // MM_TEXT: pixels
    case 2:  return units * 1440 / 254;           // MM_LOMETRIC: 0.1 mm
    case 4:  return units * 1440 / 100;           // MM_LOENGLISH: 0.01 inch
    case 5:  return units * 1440 / 1000;          // MM_HIENGLISH: 0.001 inch
    case 6:  return units;                        // MM_TWIPS
    default: return units * 1440 / 2540;          // MM_HIMETRIC, MM_ISOTROPIC, MM_ANISOTROPIC
    }
}

std::int64_t clampTwips(std::int64_t twips)
{
    return std::clamp<std::int64_t>(twips, 0, MAX_TWIPS);
}

// The picture's own size, width and height in twips: \picw and \pich where their unit is sure,
// else its pixels; zero when neither is known.
std::pair<std::int64_t, std::int64_t> ownSizeInTwips(const PictureInfo &info, int pixelWidth, int pixelHeight)
{
    const bool metafile = info.kind == PictureKind::Wmf || info.kind == PictureKind::Emf;
    if (metafile && info.picw > 0 && info.pich > 0) {
        const int mapMode = info.kind == PictureKind::Emf ? 3 : info.wmfMapMode;
        return {wmfUnitsToTwips(info.picw, mapMode), wmfUnitsToTwips(info.pich, mapMode)};
    }
    if (pixelWidth > 0 && pixelHeight > 0)
        return {std::int64_t{pixelWidth} * TWIPS_PER_PIXEL, std::int64_t{pixelHeight} * TWIPS_PER_PIXEL};
    if (!metafile && info.picw > 0 && info.pich > 0)
        return {std::int64_t{info.picw} * TWIPS_PER_PIXEL, std::int64_t{info.pich} * TWIPS_PER_PIXEL};
    return {0, 0};
}

} // namespace

void PictureHexDecoder::feed(std::string_view text)
{
    m_bytes.reserve(m_bytes.size() + text.size() / 2);
    int high = m_high;
    for (const char c : text) {
        const int digit = BYTE_CLASSES.hex[static_cast<unsigned char>(c)];
        if (digit < 0)
            continue;
        if (high < 0) {
            high = digit;
        } else {
            m_bytes += static_cast<char>(high << 4 | digit);
            high = -1;
        }
    }
    m_high = high;
}

std::string PictureHexDecoder::take()
{
    std::string bytes = std::move(m_bytes);
    m_bytes.clear();
    m_high = -1;
    return bytes;
}

std::optional<PictureImage> decodePicture(const PictureInfo &info, std::string_view data)
{
    if (data.size() > MAX_PICTURE_BYTES)
        return std::nullopt;
    switch (info.kind) {
    case PictureKind::Png:
    case PictureKind::Jpeg:
        // Writers do put one kind's data under another's word; the signature decides.
        return checkedImageFile(data);
    case PictureKind::Dib: {
        const std::optional<Dib> dib = readDib(data, std::nullopt, false);
        return dib ? imageOfDib(*dib) : std::nullopt;
    }
    case PictureKind::Ddb:
        return imageOfDdb(info, data);
    case PictureKind::Wmf:
        return largestBitmap(data, readWmf);
    case PictureKind::Emf:
        return largestBitmap(data, readEmf);
    case PictureKind::Unknown:
        break;
    }
    return std::nullopt;
}

TwipsSize pictureDisplaySize(const PictureInfo &info, int pixelWidth, int pixelHeight)
{
    auto [width, height] = ownSizeInTwips(info, pixelWidth, pixelHeight);
    // The goal size replaces it; a single goal side keeps the proportions.
    if (info.picwgoal > 0 && info.pichgoal > 0) {
        width = info.picwgoal;
        height = info.pichgoal;
    } else if (info.picwgoal > 0) {
        height = width > 0 ? height * info.picwgoal / width : 0;
        width = info.picwgoal;
    } else if (info.pichgoal > 0) {
        width = height > 0 ? width * info.pichgoal / height : 0;
        height = info.pichgoal;
    }
    if (width <= 0 || height <= 0)
        return {};
    width = clampTwips(width);
    height = clampTwips(height);

    if (info.scalex > 0)
        width = width * info.scalex / 100;
    if (info.scaley > 0)
        height = height * info.scaley / 100;
    width = clampTwips(width);
    height = clampTwips(height);
    if (width == 0 || height == 0)
        return {};
    return {static_cast<int>(width), static_cast<int>(height)};
}

} // namespace rtf
