// rtf2text's input from a regular file, mapped rather than read: no copy, and the pages the reader
// has passed are let go as it goes, so that memory holds little more than the stretch being read.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace rtf2text {

// Maps the regular file at `path` into `contents`. Returns false (errno set, or 0 when the file is
// simply not mappable, or files are not mapped here) to fall back to reading.
bool mapFile(const char *path, std::string_view &contents);

// For ReadOptions::passed: lets go of the pages of `mapped` (from mapFile()) before each offset it
// is told. They stay the file's: one read again comes back from the file unchanged.
std::function<void(std::size_t)> releasePassedPages(std::string_view mapped);

} // namespace rtf2text
