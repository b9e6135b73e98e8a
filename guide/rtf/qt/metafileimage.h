// Drawing of Windows metafiles whose records are vector drawing rather than a bitmap, for pictures of
// the description box. libwmf plays the records into a PNG, which Qt then reads.
#pragma once

#include <QImage>

class QByteArray;
class QSize;

namespace rtfqt {

// Draws the WMF `wmf` (with or without a placeable header) scaled to `size` pixels, or at its own size
// at 96 dots per inch when `size` is empty. Returns a null image when libwmf cannot read or play the
// records, or when they give no size; the metafile's own size is capped at 4096 pixels a side.
QImage renderWindowsMetafile(const QByteArray &wmf, const QSize &size);

} // namespace rtfqt
