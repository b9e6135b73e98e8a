// Turns the reader's pictures into images for the description box: the picture unit gives an image
// file Qt loads, and a metafile that carries only vector records is drawn, a WMF by libwmf and an
// EMF by our own player.
#include "picture.h"

#include "emfplayer.h"
#include "metafileimage.h"
#include "format.h"

#include <QByteArray>
#include <QSize>

#include <algorithm>
#include <cmath>

namespace rtfqt {

namespace {
// A vector metafile is drawn at its display size, but never larger than this a side: a goal size
// far beyond any page would only cost memory, and the box scales the image to its size anyway.
constexpr double MAX_DRAWN_SIDE = 4096;
// The largest side a picture is shown at: a few pages' height.
constexpr qreal MAX_SHOWN_SIDE = 4096;

const char *formatName(rtf::ImageFormat format)
{
    switch (format) {
    case rtf::ImageFormat::Png:
        return "PNG";
    case rtf::ImageFormat::Jpeg:
        return "JPEG";
    case rtf::ImageFormat::Bmp:
        return "BMP";
    case rtf::ImageFormat::Gif:
        return "GIF";
    }
    return nullptr;
}

} // namespace

QImage pictureImage(const rtf::PictureInfo &info, std::string_view data)
{
    if (const std::optional<rtf::PictureImage> image = rtf::decodePicture(info, data)) {
        const QByteArray bytes = QByteArray::fromRawData(image->bytes.data(), static_cast<qsizetype>(image->bytes.size()));
        // Copied out of the decoder's buffer, which goes when this returns.
        return QImage::fromData(bytes, formatName(image->format)).copy();
    }
    if (info.kind != rtf::PictureKind::Wmf && info.kind != rtf::PictureKind::Emf)
        return QImage();
    const rtf::TwipsSize twips = rtf::pictureDisplaySize(info, 0, 0);
    QSize size;
    if (twips.width > 0 && twips.height > 0) {
        const double scale = std::min({1.0, MAX_DRAWN_SIDE * TWIPS_PER_PIXEL / twips.width, MAX_DRAWN_SIDE * TWIPS_PER_PIXEL / twips.height});
        size = QSize(std::max(1, static_cast<int>(std::lround(twips.width * scale / TWIPS_PER_PIXEL))),
                     std::max(1, static_cast<int>(std::lround(twips.height * scale / TWIPS_PER_PIXEL))));
    }
    const QByteArray bytes = QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size()));
    return info.kind == rtf::PictureKind::Wmf ? renderWindowsMetafile(bytes, size) : renderEnhancedMetafile(bytes, size);
}

QSizeF pictureDisplayPixels(const rtf::PictureInfo &info, const QImage &image)
{
    const rtf::TwipsSize twips = rtf::pictureDisplaySize(info, image.width(), image.height());
    QSizeF shown = twips.width <= 0 || twips.height <= 0 ? QSizeF(image.width(), image.height())
                                                          : QSizeF(twips.width / TWIPS_PER_PIXEL, twips.height / TWIPS_PER_PIXEL);
    // A picture is never shown larger than MAX_SHOWN_SIDE a side, its shape kept: Qt lays a table
    // cell out in time that grows with what it holds, and a goal size of millions of pixels, which no
    // page has, would keep it at that for minutes.
    const qreal larger = std::max(shown.width(), shown.height());
    if (larger > MAX_SHOWN_SIDE)
        shown = QSizeF(std::max(1.0, shown.width() * MAX_SHOWN_SIDE / larger), std::max(1.0, shown.height() * MAX_SHOWN_SIDE / larger));
    return shown;
}

} // namespace rtfqt
