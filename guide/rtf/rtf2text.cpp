// rtf2text: prints the plain text of an RTF document (a file, or standard input when the argument is
// missing or "-") in UTF-8, reading a long one with several threads. Exits with 1 and a message on standard error when the document is bad;
// the text read before the fault is still printed.
#include "rtfplaintext.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define RTF2TEXT_MMAP 1
#endif

namespace {

// Turns the input, whether a mapped file or bytes gathered in a buffer, into one view that the RTF
// reader walks while a handler passes the text on to standard output in pieces. The mapping or
// buffer must stay in place until reading ends, since the view owns nothing. Output is flushed
// before the result is looked at, so text from a damaged document still comes out ahead of the
// error message.
bool readAll(std::FILE *file, std::string &out)
{
    char buffer[1 << 16];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
        out.append(buffer, n);
        // A short count means end of input or an error, and ferror() tells which. Input of exactly
        // 65536 bytes takes a second pass that reads 0.
        if (n < sizeof buffer)
            return !std::ferror(file);
    }
}

void writeOut(void *, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
}

#ifdef RTF2TEXT_MMAP
// Maps the file one page past a large-page boundary. The file's cache may hold it in large pages,
// and one mapped whole would come into memory at once and stay there until its last byte is read;
// off the boundary, each is mapped a few small pages at a time.
void *mapOffLargePages(int fd, std::size_t size)
{
    constexpr std::uintptr_t LARGE_PAGE = 2 * 1024 * 1024;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return MAP_FAILED;
    const auto page = static_cast<std::uintptr_t>(pageSize);
    // Room for the file with a large page to spare on both sides; what is not used is given back.
    const std::uintptr_t roomSize = size + 2 * LARGE_PAGE;
    void *room = ::mmap(nullptr, roomSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED)
        return MAP_FAILED;
    const auto start = reinterpret_cast<std::uintptr_t>(room);
    const std::uintptr_t at = (start + LARGE_PAGE - 1) / LARGE_PAGE * LARGE_PAGE + page;
    const std::uintptr_t end = (at + size + page - 1) / page * page;
    void *data = ::mmap(reinterpret_cast<void *>(at), size, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0);
    ::munmap(room, at - start);
    ::munmap(reinterpret_cast<void *>(end), start + roomSize - end);
    if (data == MAP_FAILED)
        ::munmap(reinterpret_cast<void *>(at), end - at);
    return data;
}
#endif

// A regular file is mapped rather than read: no copy, and the pages the reader has passed are let
// go as it goes, so that memory holds little more than the stretch being read.
// Returns false (errno set, or 0 when the file is simply not mappable) to fall back to reading.
bool mapFile(const char *path, std::string_view &contents)
{
#ifdef RTF2TEXT_MMAP
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        ::close(fd);
        errno = 0;
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    void *data = mapOffLargePages(fd, size);
    ::close(fd);
    if (data == MAP_FAILED) {
        errno = 0;
        return false;
    }
    ::madvise(data, size, MADV_SEQUENTIAL);
    contents = std::string_view(static_cast<const char *>(data), size);
    return true;
#else
    (void)path;
    (void)contents;
    errno = 0;
    return false;
#endif
}

#ifdef RTF2TEXT_MMAP
// Lets go of the mapped pages the reader has passed. They stay the file's: one read again would
// come back from the file unchanged.
class PageRelease {
public:
    explicit PageRelease(std::string_view mapped) : m_data(const_cast<char *>(mapped.data())) {}

    void operator()(std::size_t offset)
    {
        static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const std::size_t until = offset / page * page;
        if (until <= m_released)
            return;
        ::madvise(m_data + m_released, until - m_released, MADV_DONTNEED);
        m_released = until;
    }

private:
    char *m_data;   // on a page boundary, as every mapping is
    std::size_t m_released = 0;
};
#endif

} // namespace

int main(int argc, char **argv)
{
    static constexpr const char *USAGE =
        "usage: rtf2text [-j THREADS] [FILE]\n"
        "Prints the plain text of an RTF document (standard input when FILE is missing or -).\n"
        "A long document is read by one thread per processor unless -j says how many.\n";
    unsigned threads = 0;
    int first = 1;
    if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (argc > 1 && std::strncmp(argv[1], "-j", 2) == 0) {
        const char *count = argv[1][2] != '\0' ? argv[1] + 2 : (argc > 2 ? argv[2] : "");
        first = argv[1][2] != '\0' ? 2 : 3;
        char *end = nullptr;
        errno = 0;
        const unsigned long value = std::strtoul(count, &end, 10);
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
    const bool mapped = !fromStdin && mapFile(path, input);
    if (!mapped) {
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
        const int readError = errno;
        if (!fromStdin)
            std::fclose(file);
        if (!readOk) {
            std::fprintf(stderr, "rtf2text: %s: %s\n", name, readError ? std::strerror(readError) : "read error");
            return 1;
        }
        input = buffer;
    }

    rtf::PlainTextHandler handler(writeOut, nullptr);
    rtf::ReadOptions options;
    options.threads = threads;
#ifdef RTF2TEXT_MMAP
    if (mapped)
        options.passed = PageRelease(input);
#endif
    const rtf::Result result = rtf::read(input, handler, options);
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
