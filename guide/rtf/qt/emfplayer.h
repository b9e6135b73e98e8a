// Drawing of enhanced metafiles (EMF) whose records are vector drawing rather than a bitmap, for
// pictures of the description box: the records are played one by one onto a QPainter.
#pragma once

#include <QImage>

class QByteArray;
class QSize;

namespace rtfqt {

// Plays the EMF `emf` with its frame scaled to `size` pixels, or at the frame's own size at 96 dots
// per inch when `size` is empty, onto a transparent ARGB32 image. Returns a null image when the data
// is not an EMF, when a record's lengths or counts do not fit the record or the file, when it holds
// only EMF+ drawing, and when the size is empty or over 4096 pixels a side. A metafile whose drawing
// goes past the player's limits keeps what was drawn up to there.
QImage renderEnhancedMetafile(const QByteArray &emf, const QSize &size);

} // namespace rtfqt
