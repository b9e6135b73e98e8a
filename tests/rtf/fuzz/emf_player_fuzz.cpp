// Fuzz target: any bytes as an enhanced metafile, played at a size that follows from its length and
// at the metafile's own size; checks what the player promises (a null image, or one of the size
// asked in ARGB32). The EMF files of tests/data/rtf/pictures are seeds.
#include "emfplayer.h"
#include "qt_fuzz_setup.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t length)
{
    // Small sizes keep each run quick; the player's own limits are what is under test. Taking the
    // size from the length leaves every byte to the metafile, so real files are seeds as they are.
    const QSize size(1 + static_cast<int>(length % 181), 1 + static_cast<int>(length / 181 % 181));
    const QByteArray emf(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(length));
    const QImage image = rtfqt::renderEnhancedMetafile(emf, size);
    check(image.isNull() || (image.size() == size && image.format() == QImage::Format_ARGB32));
    const QImage own = rtfqt::renderEnhancedMetafile(emf, QSize());
    check(own.isNull() || (own.width() <= 4096 && own.height() <= 4096));
    return 0;
}
