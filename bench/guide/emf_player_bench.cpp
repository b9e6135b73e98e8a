// Times the EMF player of the description box on input in memory: each file named on the command
// line, and a generated chart-like metafile of many records, each played at its own size and at
// 800 by 600 pixels; prints the best time of the runs and the peak memory of the process.
// usage: emf_player_bench RUNS FILE...
#include "emfplayer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSize>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

namespace {

void put(QByteArray &out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>(value >> (8 * i) & 0xFF));
}

void record(QByteArray &out, std::uint32_t type, std::initializer_list<std::uint32_t> fields)
{
    put(out, type);
    put(out, static_cast<std::uint32_t>(8 + 4 * fields.size()));
    for (const std::uint32_t field : fields)
        put(out, field);
}

// A 20 by 15 cm chart at 96 dots per inch: `bars` bars, each a brush, a pen and a polygon made and
// deleted, and a label of text under each, in MM_ANISOTROPIC.
QByteArray generatedChart(int bars)
{
    QByteArray records;
    record(records, 17, {8});               // SETMAPMODE
    record(records, 9, {20000, 15000});     // SETWINDOWEXTEX, 0.01 mm
    record(records, 11, {756, 567});        // SETVIEWPORTEXTEX
    QByteArray font;
    put(font, 82);
    put(font, 8 + 4 + 92);
    put(font, 3);
    for (const std::uint32_t v : {static_cast<std::uint32_t>(-300), 0u, 0u, 0u, 400u, 0u, 0u})
        put(font, v);
    for (const char16_t c : u"DejaVu Sans")
        font.append(static_cast<char>(c)).append('\0');
    font.append(static_cast<int>(8 + 4 + 92 - font.size()), '\0');
    records += font;
    record(records, 37, {3});
    const std::uint32_t step = 19000 / static_cast<std::uint32_t>(bars);
    for (int i = 0; i < bars; ++i) {
        const std::uint32_t x = 500 + step * static_cast<std::uint32_t>(i);
        const std::uint32_t top = 2000 + static_cast<std::uint32_t>((i * 7919) % 10000);
        record(records, 39, {1, 0, static_cast<std::uint32_t>(0x203040 + i * 0x010305) & 0xFFFFFF, 0});
        record(records, 37, {1});
        record(records, 38, {2, 0, 10, 0, 0});
        record(records, 37, {2});
        record(records, 3, {0, 0, 0, 0, 4, x, 13000, x + step * 2 / 3, 13000, x + step * 2 / 3, top, x, top});
        record(records, 40, {1});
        record(records, 40, {2});
        // The label: EXTTEXTOUTW of two characters with their advances.
        record(records, 84, {0, 0, 0, 0, 1, 0, 0, x, 13200, 2, 76, 0, 0, 0, 0, 0, 80, 0x00320031, 100, 100});
    }
    QByteArray header;
    for (const std::uint32_t v : {1u, 88u, 0u, 0u, 755u, 566u, 0u, 0u, 20000u, 15000u, 0x464D4520u, 0x10000u})
        put(header, v);
    put(header, static_cast<std::uint32_t>(88 + records.size() + 20));
    put(header, 0);
    put(header, 4);
    for (const std::uint32_t v : {0u, 0u, 0u, 756u, 567u, 200u, 150u})
        put(header, v);
    record(records, 14, {0, 16, 20});
    return header + records;
}

void time(const char *name, const QByteArray &emf, int runs)
{
    for (const QSize size : {QSize(), QSize(800, 600)}) {
        qint64 best = -1;
        QImage image;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            image = rtfqt::renderEnhancedMetafile(emf, size);
            const qint64 elapsed = timer.nsecsElapsed();
            best = best < 0 ? elapsed : std::min(best, elapsed);
        }
        std::printf("  %-28s %8lld bytes  %4d x %-4d  best %8.3f ms%s\n", name, static_cast<long long>(emf.size()),
                    image.width(), image.height(), best / 1e6, image.isNull() ? "  (no picture)" : "");
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: emf_player_bench RUNS FILE...\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    // The first text loads the fonts, which is no part of playing.
    rtfqt::renderEnhancedMetafile(generatedChart(1), QSize(10, 10));
    std::printf("EMF player, best of %d runs:\n", runs);
    for (int i = 2; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "emf_player_bench: cannot read %s\n", argv[i]);
            return 1;
        }
        time(argv[i] + std::string_view(argv[i]).rfind('/') + 1, file.readAll(), runs);
    }
    for (const int bars : {100, 2000})
        time(bars == 100 ? "generated chart, 100 bars" : "generated chart, 2000 bars", generatedChart(bars), runs);
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("  peak memory of the process: %ld MiB\n", usage.ru_maxrss / 1024);
    return 0;
}
