// Turns the text form of the program's icon (a 16-colour palette and pixel grids, see
// morva-talindos.icon) into the files the build ships: a Windows .ico holding every image as a
// 4-bit bitmap with a transparency mask, and one PNG per image size for Qt and the desktop.
//
// Usage: icongen SOURCE OUTDIR BASENAME  -> OUTDIR/BASENAME.ico, OUTDIR/BASENAME-<N>.png
// Exits with status 1 and one message naming the line on any fault in the source.
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QList>
#include <QSaveFile>
#include <QString>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// The source is parsed in one pass into an IconSource, and both output formats are built from that
// one structure. Pixels are kept as palette indexes rather than colours, so the .ico encoder can
// pack them directly while the PNG path looks up their colours. This size follows from the 4-bit
// pixels, which can tell 16 values apart; the .ico palette, its header and its directory entries
// are all written from it.
constexpr int PALETTE_SIZE = 16;

struct PaletteEntry {
    char symbol = 0;
    QRgb rgb = 0;
    // False until a colour line fills the entry; the gap keeps its black rgb and is still written
    // to the .ico palette.
    bool used = false;
};

struct Image {
    int size = 0;
    QList<QByteArray> rows; // one palette index per pixel, -1 for transparent
};

struct IconSource {
    std::array<PaletteEntry, PALETTE_SIZE> palette;
    char transparent = 0;
    QList<Image> images;
};

// Callers carry on after a check without an else branch because this never returns; readSource,
// for one, dereferences its optional index right after it.
[[noreturn]] void fail(const QString &where, const QString &what)
{
    std::fprintf(stderr, "icongen: %s: %s\n", qPrintable(where), qPrintable(what));
    std::exit(1);
}

// The transparent symbol is tested first, so it wins over a colour with the same symbol; among
// colours sharing a symbol the lowest index wins. An empty result means unknown, which -1 could
// not express.
std::optional<int> paletteIndex(const IconSource &source, char symbol)
{
    if (symbol == source.transparent)
        return -1;
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        if (source.palette[i].used && source.palette[i].symbol == symbol)
            return i;
    }
    return std::nullopt;
}

IconSource readSource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        fail(path, QStringLiteral("cannot be read"));

    IconSource source;
    // Points into source.images, whose append may move the elements, so it is set anew after each
    // append.
    Image *current = nullptr;
    int lineNumber = 0;
    while (!file.atEnd()) {
        const QByteArray raw = file.readLine();
        ++lineNumber;
        const QString where = path + QLatin1Char(':') + QString::number(lineNumber);
        const QByteArray line = raw.trimmed();
        // Skipped inside a pixel grid too, so '#' cannot be the first symbol of a row.
        if (line.isEmpty() || line.startsWith('#'))
            continue;

        // Until an image has all its rows, each line is taken as pixels, even one that reads like
        // a directive. Symbols are resolved here, so the colour and transparent lines a grid needs
        // must come before it.
        if (current && current->rows.size() < current->size) {
            if (line.size() != current->size)
                fail(where, QStringLiteral("row must have %1 pixels").arg(current->size));
            QByteArray indexes(current->size, 0);
            for (int x = 0; x < current->size; ++x) {
                const std::optional<int> index = paletteIndex(source, line[x]);
                if (!index)
                    fail(where, QStringLiteral("unknown colour '%1'").arg(QLatin1Char(line[x])));
                indexes[x] = static_cast<char>(*index);
            }
            current->rows.append(indexes);
            continue;
        }

        // Runs of blanks are collapsed first, so aligned columns give no empty words.
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words[0] == "colour" && words.size() >= 4 && words[1].size() == 1) {
            bool okIndex = false;
            bool okRgb = false;
            const int index = words[2].toInt(&okIndex);
            const uint rgb = words[3].toUInt(&okRgb, 16);
            if (!okIndex || index < 0 || index >= PALETTE_SIZE || !okRgb || words[3].size() != 6)
                fail(where, QStringLiteral("expected: colour CHAR INDEX RRGGBB [name]"));
            // For 336699 the shifts give red 0x33, green 0x66 and blue 0x99. A repeated index
            // replaces the earlier entry.
            source.palette[index] = {words[1][0], qRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF), true};
        } else if (words[0] == "transparent" && words.size() == 2 && words[1].size() == 1) {
            source.transparent = words[1][0];
        } else if (words[0] == "image" && words.size() == 2) {
            bool ok = false;
            const int size = words[1].toInt(&ok);
            // A .ico directory entry stores a size below 256 in one byte.
            if (!ok || size < 1 || size > 255)
                fail(where, QStringLiteral("image size must be 1 to 255"));
            source.images.append(Image{size, {}});
            current = &source.images.last();
        } else {
            fail(where, QStringLiteral("not understood"));
        }
    }
    if (source.images.isEmpty())
        fail(path, QStringLiteral("holds no image"));
    // Only the last image can be short, since an unfinished one would have taken a following image
    // line as a row.
    if (current && current->rows.size() < current->size)
        fail(path, QStringLiteral("last image is missing rows"));
    return source;
}

QImage toQImage(const IconSource &source, const Image &image)
{
    QImage out(image.size, image.size, QImage::Format_ARGB32);
    for (int y = 0; y < image.size; ++y) {
        for (int x = 0; x < image.size; ++x) {
            const int index = image.rows[y][x];
            out.setPixel(x, y, index < 0 ? qRgba(0, 0, 0, 0) : source.palette[index].rgb);
        }
    }
    return out;
}

// Low byte first: 0x1234 is appended as 34 12.
void putLe16(QByteArray &out, int value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

void putLe32(QByteArray &out, quint32 value)
{
    putLe16(out, static_cast<int>(value & 0xFFFF));
    putLe16(out, static_cast<int>(value >> 16));
}

// One image as the .ico format stores it: a BITMAPINFOHEADER of double height (colour bitmap plus
// mask), the 16-entry palette, 4-bit colour rows and 1-bit mask rows, both bottom-up and padded to
// 32 bits.
QByteArray bitmapOf(const IconSource &source, const Image &image)
{
    const int n = image.size;
    // Bits per row rounded up to whole 32-bit words, in bytes. For n = 17, 68 bits take 3 words,
    // so 12 bytes; the mask's 17 bits take 4.
    const int colourStride = ((n * 4 + 31) / 32) * 4;
    const int maskStride = ((n + 31) / 32) * 4;

    QByteArray out;
    putLe32(out, 40);
    putLe32(out, static_cast<quint32>(n));
    putLe32(out, static_cast<quint32>(2 * n));
    putLe16(out, 1);
    putLe16(out, 4);
    putLe32(out, 0);
    putLe32(out, static_cast<quint32>((colourStride + maskStride) * n));
    putLe32(out, 0);
    putLe32(out, 0);
    putLe32(out, PALETTE_SIZE);
    putLe32(out, 0);
    // All 16 entries go out, used or not, because the header promises that many; each is blue,
    // green, red and a zero byte.
    for (const PaletteEntry &entry : source.palette) {
        out.append(static_cast<char>(qBlue(entry.rgb)));
        out.append(static_cast<char>(qGreen(entry.rgb)));
        out.append(static_cast<char>(qRed(entry.rgb)));
        out.append('\0');
    }
    for (int y = n - 1; y >= 0; --y) {
        QByteArray row(colourStride, 0);
        for (int x = 0; x < n; ++x) {
            // Four bits cannot hold -1, so a transparent pixel gets index 0 and is told apart by
            // its mask bit.
            const int index = image.rows[y][x] < 0 ? 0 : image.rows[y][x];
            // Two pixels share a byte, the left one in the high half: x = 4 and x = 5 both land in
            // row[2].
            row[x / 2] = static_cast<char>(row[x / 2] | (x % 2 == 0 ? index << 4 : index));
        }
        out.append(row);
    }
    for (int y = n - 1; y >= 0; --y) {
        QByteArray row(maskStride, 0);
        for (int x = 0; x < n; ++x) {
            if (image.rows[y][x] < 0)
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        }
        out.append(row);
    }
    return out;
}

// Bitmaps are encoded first because each directory entry needs its bitmap's length and offset.
QByteArray icoOf(const IconSource &source)
{
    QList<QByteArray> bitmaps;
    for (const Image &image : source.images)
        bitmaps.append(bitmapOf(source, image));

    QByteArray out;
    putLe16(out, 0);
    putLe16(out, 1);
    putLe16(out, static_cast<int>(bitmaps.size()));
    // Data starts after the 6-byte header and 16 bytes per entry. With images of 16 and 32 pixels
    // the first bitmap is at 38 and, being 296 bytes long, puts the second at 334.
    quint32 offset = 6 + 16 * static_cast<quint32>(bitmaps.size());
    for (qsizetype i = 0; i < bitmaps.size(); ++i) {
        out.append(static_cast<char>(source.images[i].size));
        out.append(static_cast<char>(source.images[i].size));
        out.append(static_cast<char>(PALETTE_SIZE));
        out.append('\0');
        putLe16(out, 1);
        putLe16(out, 4);
        putLe32(out, static_cast<quint32>(bitmaps[i].size()));
        putLe32(out, offset);
        offset += static_cast<quint32>(bitmaps[i].size());
    }
    // Must keep the order of the directory loop, or the offsets point at the wrong images.
    for (const QByteArray &bitmap : bitmaps)
        out.append(bitmap);
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // The target is replaced only by commit(), so a failed write leaves an earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        fail(path, QStringLiteral("cannot be written"));
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: icongen SOURCE OUTDIR BASENAME\n");
        return 1;
    }
    const QString outBase = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/') + QString::fromLocal8Bit(argv[3]);
    // Parsed completely before the first write, so a faulty source leaves existing outputs
    // untouched.
    const IconSource source = readSource(QString::fromLocal8Bit(argv[1]));

    writeFile(outBase + QStringLiteral(".ico"), icoOf(source));
    for (const Image &image : source.images) {
        // Named by size alone: of two images with equal size, the later one's PNG remains, while
        // the .ico holds both.
        const QString png = outBase + QLatin1Char('-') + QString::number(image.size) + QStringLiteral(".png");
        if (!toQImage(source, image).save(png, "PNG"))
            fail(png, QStringLiteral("cannot be written"));
    }
    return 0;
}
