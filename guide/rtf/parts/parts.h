// Reading a long document in parts, several threads at once, with the events of one reading from
// the start. Private to the library; read() decides when it pays.
#pragma once

#include "rtfreader.h"

#include <cstddef>
#include <string_view>

namespace rtf::detail {

// Reads `input` as read() does, with up to `threads` threads (at least 2), in parts of at least
// options.minPartSize bytes.
Result readInParts(std::string_view input, Handler &handler, const ReadOptions &options, std::size_t threads);

} // namespace rtf::detail
