// Fuzz target: any bytes as a picture of every kind, then as hex digits in two pieces; checks what the
// picture unit promises (a BMP's headers agree with its length, a result never much larger than the
// data, a size in pixels and in twips within range). The files of tests/data/rtf/pictures are seeds.
#include "rtfpicture.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

std::uint32_t le32(std::string_view bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    return value;
}

void checkImage(const rtf::PictureInfo &info, std::string_view data, const rtf::PictureImage &image)
{
    check(image.width > 0 && image.height > 0);
    // Row padding of a \wbitmap at most quadruples it; everything else adds a file header at most.
    check(image.bytes.size() <= 4 * data.size() + 64);
    if (image.format == rtf::ImageFormat::Bmp) {
        check(image.bytes.size() >= 14 + 12 && image.bytes.compare(0, 2, "BM") == 0);
        check(le32(image.bytes, 2) == image.bytes.size());
        check(le32(image.bytes, 10) <= image.bytes.size());
    }
    const rtf::TwipsSize size = rtf::pictureDisplaySize(info, image.width, image.height);
    check(size.width >= 0 && size.height >= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t length)
{
    const std::string_view data(reinterpret_cast<const char *>(bytes), length);

    rtf::PictureInfo info;
    // The rows of a \wbitmap need their layout from the document: taken from the first bytes.
    if (length >= 4) {
        info.picw = bytes[0] % 64;
        info.pich = bytes[1] % 64;
        info.bitsPerPixel = bytes[2] % 2 ? 1 : 24 + 8 * (bytes[2] / 2 % 2);
        info.widthBytes = bytes[3] % 128;
    }
    for (const rtf::PictureKind kind : {rtf::PictureKind::Png, rtf::PictureKind::Jpeg, rtf::PictureKind::Dib,
                                        rtf::PictureKind::Wmf, rtf::PictureKind::Emf, rtf::PictureKind::Ddb}) {
        info.kind = kind;
        if (const std::optional<rtf::PictureImage> image = rtf::decodePicture(info, data))
            checkImage(info, data, *image);
    }

    rtf::PictureHexDecoder whole;
    whole.feed(data);
    rtf::PictureHexDecoder pieces;
    pieces.feed(data.substr(0, length / 2));
    pieces.feed(data.substr(length / 2));
    check(whole.bytes() == pieces.bytes());
    check(whole.bytes().size() <= length / 2);

    // The size alone, with lengths taken from the data.
    if (length >= 16) {
        info.picw = static_cast<int>(le32(data, 0));
        info.pich = static_cast<int>(le32(data, 4));
        info.picwgoal = static_cast<int>(le32(data, 8)) % 100000;
        info.scalex = static_cast<int>(le32(data, 12));
        info.wmfMapMode = bytes[0] % 10;
        const rtf::TwipsSize size = rtf::pictureDisplaySize(info, bytes[1], bytes[2]);
        check(size.width >= 0 && size.height >= 0 && size.width <= 1 << 24 && size.height <= 1 << 24);
    }
    return 0;
}
