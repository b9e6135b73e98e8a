// rtf2text's mapped input: a regular file is mapped rather than read, off the large-page
// boundaries, and the pages the reader has passed are let go as it goes.
#include "mappedfile.h"

#include <cerrno>
#include <cstdint>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define RTF2TEXT_MMAP 1
#endif

namespace rtf2text {

namespace {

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


std::function<void(std::size_t)> releasePassedPages(std::string_view mapped)
{
#ifdef RTF2TEXT_MMAP
    return PageRelease(mapped);
#else
    (void)mapped;
    return nullptr;
#endif
}

} // namespace rtf2text
