// The pictures of the Qt builder: a picture the reader hands on made into an image Qt draws, and the
// size it is shown at, for the builder to put into its document as a resource.
#pragma once

#include "rtfpicture.h"

#include <QImage>
#include <QSizeF>

#include <string_view>

namespace rtfqt {

// The picture as an image: PNG, JPEG and bitmaps as they are, a metafile's bitmap, or a WMF's or
// EMF's vector drawing played at its display size. A null image for damaged or unsupported data.
QImage pictureImage(const rtf::PictureInfo &info, std::string_view data);

// The size `image` is shown at, in pixels at 96 to the inch: the document's goal size and scale,
// else the image's own pixels.
QSizeF pictureDisplayPixels(const rtf::PictureInfo &info, const QImage &image);

} // namespace rtfqt
