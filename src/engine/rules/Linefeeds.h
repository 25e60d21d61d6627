#pragma once
// The number of LF bytes in a run of bytes, counted many at a step. In a coding of single
// bytes and in UTF-8 every LF byte ends a line, so the lines of a block are counted
// without a look at each.

#include <cstdint>
#include <string_view>

#include "platform/Cpu.h"

namespace qln {

// Counted the `way` given, which the processor must be able to run.
std::int64_t CountLineFeeds(std::string_view bytes, TVectorWay way = FastestVectorWay);

}  // namespace qln
