// rtf2text: prints the plain text of an RTF document (a file, or standard input when the argument is
// missing or "-") in UTF-8. Exits with 1 and a message on standard error when the document is bad;
// the text read before the fault is still printed.
#include "rtfplaintext.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool readAll(std::FILE *file, std::string &out)
{
    char buffer[1 << 16];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
        out.append(buffer, n);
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
    if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0))) {
        std::fprintf(stderr, "usage: rtf2text [FILE]\nPrints the plain text of an RTF document (standard input when FILE is missing or -).\n");
        return argc > 2 ? 1 : 0;
    }
    const bool fromStdin = argc < 2 || std::strcmp(argv[1], "-") == 0;
    const char *name = fromStdin ? "standard input" : argv[1];

    std::string input;
    std::FILE *file = fromStdin ? stdin : std::fopen(argv[1], "rb");
    if (!file) {
        std::fprintf(stderr, "rtf2text: %s: %s\n", name, std::strerror(errno));
        return 1;
    }
    if (!fromStdin && std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size > 0)
            input.reserve(static_cast<std::size_t>(size));
        std::rewind(file);
    }
    const bool readOk = readAll(file, input);
    if (!fromStdin)
        std::fclose(file);
    if (!readOk) {
        std::fprintf(stderr, "rtf2text: %s: read error\n", name);
        return 1;
    }

    rtf::PlainTextHandler handler(writeOut, nullptr);
    const rtf::Result result = rtf::read(input, handler);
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
