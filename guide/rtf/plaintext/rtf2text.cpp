// rtf2text: prints the plain text of an RTF document (a file, or standard input when the argument is
// missing or "-") in UTF-8, reading a long one with several threads. Exits with 1 and a message on
// standard error when the document is bad; the text read before the fault is still printed.
#include "mappedfile.h"
#include "rtfplaintext.h"

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>


namespace {

// Appends to `out` and returns false only on a stream error, leaving `errno` for the caller to
// report; what was read before the error stays in `out`.
bool readAll(std::FILE *file, std::string &out)
{
    char buffer[1 << 16];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
        out.append(buffer, n);
        // `fread` comes up short only at the end or on an error, so input of exactly 65536 bytes
        // takes a second read that returns 0.
        if (n < sizeof buffer)
            return !std::ferror(file);
    }
}

void writeOut(void *, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

} // namespace

int main(int argc, char **argv)
{
    static constexpr const char *USAGE =
        "usage: rtf2text [-j THREADS] [FILE]\n"
        "Prints the plain text of an RTF document (standard input when FILE is missing or -).\n"
        "A long document is read by one thread per processor (one per 4 MiB at most) unless -j says how many.\n";
    // 0 means that no count was given, which leaves the choice to the reader.
    unsigned threads = 0;
    int first = 1;
    if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (argc > 1 && std::strncmp(argv[1], "-j", 2) == 0) {
        const char *count = argv[1][2] != '\0' ? argv[1] + 2 : (argc > 2 ? argv[2] : "");
        // The file follows the count: "-j4" puts it at `argv[2]`, "-j 4" at `argv[3]`.
        first = argv[1][2] != '\0' ? 2 : 3;
        char *end = nullptr;
        errno = 0;
        const unsigned long value = std::strtoul(count, &end, 10);
        // `strtoul` skips blanks and accepts a sign, so the first character must be a digit;
        // `*end` catches "4x", and `errno` a number too large for the type.
        if (*count < '0' || *count > '9' || *end != '\0' || errno != 0 || value < 1 || value > 1024) {
            std::fprintf(stderr, "rtf2text: -j wants a number of threads from 1 to 1024, not '%s'\n", count);
            return 1;
        }
        threads = static_cast<unsigned>(value);
    }
    if (argc - first > 1) {
        std::fputs(USAGE, stderr);
        return 1;
    }
    const char *path = first < argc ? argv[first] : "-";
    const bool fromStdin = std::strcmp(path, "-") == 0;
    const char *name = fromStdin ? "standard input" : path;

    std::string buffer;
    std::string_view input;
    const bool mapped = !fromStdin && rtf2text::mapFile(path, input);
    if (!mapped) {
        // A failed mapping that leaves `errno` at 0 is no error here: the file is read through
        // stdio instead.
        if (!fromStdin && errno != 0) {
            std::fprintf(stderr, "rtf2text: %s: %s\n", name, std::strerror(errno));
            return 1;
        }
        std::FILE *file = fromStdin ? stdin : std::fopen(path, "rb");
        if (!file) {
            std::fprintf(stderr, "rtf2text: %s: %s\n", name, std::strerror(errno));
            return 1;
        }
        const bool readOk = readAll(file, buffer);
        // Saved at once, because `fclose` may change `errno`.
        const int readError = errno;
        if (!fromStdin)
            std::fclose(file);
        if (!readOk) {
            std::fprintf(stderr, "rtf2text: %s: %s\n", name, readError ? std::strerror(readError) : "read error");
            return 1;
        }
        // Taken only once `buffer` is full, as growing it could move the bytes and leave the view
        // dangling.
        input = buffer;
    }

    rtf::PlainTextHandler handler(writeOut, nullptr);
    rtf::ReadOptions options;
    options.threads = threads;
    if (mapped)
        options.passed = rtf2text::releasePassedPages(input);
    const rtf::Result result = rtf::read(input, handler, options);
    // The handler passes on what it holds through `writeOut` first, so that `fflush` then covers
    // all the text; a write failure is reported ahead of a bad document.
    handler.flush();
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "rtf2text: cannot write the text: %s\n", std::strerror(errno));
        return 1;
    }
    if (!result.ok()) {
        std::fprintf(stderr, "rtf2text: %s: %s\n", name, rtf::describe(result).c_str());
        return 1;
    }
    return 0;
}
