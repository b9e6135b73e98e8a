// The machine's own limits for the two things the text scan does with every byte, on one core: find
// the bytes that need a look (its first stage, over a document's bytes) and copy bytes. The reader's
// figures are read against these. Prints the best of several runs, in GB/s.
// usage: rtf_bench_limits FILE [RUNS]
#include "bytes.h"

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

template <typename Work>
double bestSeconds(int runs, Work work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (took.count() < best)
            best = took.count();
    }
    return best;
}

// The marks of every 64-byte block of `data`, counted so that nothing is left out.
template <typename Look>
std::uint64_t countMarks(const std::string &data, Look look)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
    std::uint64_t marks = 0;
    for (std::size_t at = 0; at + 64 <= data.size(); at += 64)
        marks += static_cast<std::uint64_t>(std::popcount(look(bytes + at)));
    return marks;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: rtf_bench_limits FILE [RUNS]\n");
        return 1;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
    std::ifstream in(argv[1], std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const double gigabytes = static_cast<double>(data.size()) / 1e9;

    std::uint64_t marks = 0;
    const double portable = bestSeconds(runs, [&] { marks = countMarks(data, rtf::blocks::lookPortable); });
    std::printf("limits on one core: first stage, portable way %.1f GB/s (%llu bytes that need a look)",
                gigabytes / portable, static_cast<unsigned long long>(marks));
#ifdef RTF_HAVE_AVX2
    if (rtf::blocks::processorHasAvx2()) {
        std::uint64_t wideMarks = 0;
        const double wide = bestSeconds(runs, [&] { wideMarks = countMarks(data, rtf::blocks::lookAvx2); });
        std::printf(", AVX2 %.1f GB/s (%s)", gigabytes / wide, wideMarks == marks ? "the same bytes" : "OTHER BYTES");
    }
#endif
    std::vector<char> copy(data.size());
    const double copied = bestSeconds(runs, [&] { std::memcpy(copy.data(), data.data(), data.size()); });
    std::printf("; copy %.1f GB/s (%d)\n", gigabytes / copied, copy[data.size() / 2]);
    return 0;
}
