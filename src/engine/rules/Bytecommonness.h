#pragma once
// How often each byte value turns up in the text files of a coding, so that a search for a
// pattern looks first for the pattern's bytes that turn up least.

#include <array>
#include <cstdint>

namespace qln {

// Rough counts per 10,000 characters of a mix of text: English prose, markup and code,
// Russian, Chinese and Japanese, German and French, each character counted for every byte
// it takes in `coding` (one the coding cannot hold counts for none). Codings other than
// UTF-8 and UTF-16 count as ANSI, as lines read.
const std::array<std::uint32_t, 256>& ByteCommonness(int coding);

}  // namespace qln
