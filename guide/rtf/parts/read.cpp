// The reader's entry points: read() reads a document in one piece, or in parts when it is long and
// threads are allowed, and describe() puts a result into words.
#include "rtfreader.h"

#include "parts.h"
#include "reader.h"

#include <algorithm>
#include <string>
#include <thread>

namespace rtf {

namespace {

// Threads pay for themselves by the megabyte: the reading thread hands on everything the others
// read, so that beyond about one thread for this much of a document it is the one that waits.
constexpr std::size_t BYTES_PER_DEFAULT_THREAD = 4 * 1024 * 1024;

// One thread per processor there is, but no more than the document's size gives work to.
std::size_t defaultThreads(std::size_t size)
{
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(size / BYTES_PER_DEFAULT_THREAD, 1, processors);
}

} // namespace

Result read(std::string_view input, Handler &handler, const ReadOptions &options)
{
    const std::size_t threads = options.threads != 0 ? options.threads : defaultThreads(input.size());
    if (threads >= 2 && input.size() / std::max<std::size_t>(options.minPartSize, 1) >= 2)
        return detail::readInParts(input, handler, options, threads);
    detail::Reader reader(input, handler, options);
    return reader.run();
}

std::string describe(const Result &result)
{
    const std::string at = " at byte " + std::to_string(result.offset);
    switch (result.status) {
    case Status::Ok:
        return "read to the end";
    case Status::NotRtf:
        return "not an RTF document: it does not start with {\\rtf" + at;
    case Status::Unbalanced:
        return "unbalanced braces: '}' without a matching '{'" + at;
    case Status::Truncated:
        return "the document ends too early: unclosed group or cut escape" + at;
    case Status::TooDeep:
        return "groups nested deeper than " + std::to_string(MAX_GROUP_DEPTH) + " levels" + at;
    case Status::Stopped:
        return "stopped by the handler (" + std::to_string(result.handlerValue) + ")" + at;
    }
    return "unknown result" + at;
}

} // namespace rtf
