// Times the RTF reader alone on a document already in memory: once with a handler that only counts
// the text, once with the plain-text handler collecting the text. Prints the best of several runs.
// usage: rtf_bench_read FILE.rtf [RUNS]
#include "rtfplaintext.h"
#include "rtfreader.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class CountingHandler : public rtf::Handler {
public:
    std::size_t bytes = 0;
    int text(std::string_view utf8, const rtf::CharProps &) override
    {
        bytes += utf8.size();
        return 0;
    }
    int paragraphEnd(const rtf::ParaProps &) override { return 0; }
};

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

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: rtf_bench_read FILE.rtf [RUNS]\n");
        return 1;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    std::ifstream in(argv[1], std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const double megabytes = input.size() / (1024.0 * 1024.0);

    std::size_t counted = 0;
    const double countSeconds = bestSeconds(runs, [&] {
        CountingHandler handler;
        rtf::read(input, handler);
        counted = handler.bytes;
    });
    std::size_t collected = 0;
    const double textSeconds = bestSeconds(runs, [&] { collected = rtf::toPlainText(input).size(); });

    std::printf("reader in memory: %.1f MiB; counting handler %.3f s (%.0f MiB/s, %zu bytes of text); "
                "plain-text handler %.3f s (%.0f MiB/s, %zu bytes)\n",
                megabytes, countSeconds, megabytes / countSeconds, counted, textSeconds, megabytes / textSeconds,
                collected);
    return 0;
}
