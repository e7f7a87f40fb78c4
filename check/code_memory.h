// Whether words in memory hold addresses of code: the layer's own look at a table
// before anything calls through it, asked of the system's memory map.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wavread_check {

enum class CodeLook : std::uint8_t {
  Code,     // every word can be read and holds an address the process may execute
  NotCode,  // a word cannot be read, or holds an address of no executable memory
  Unknown,  // the memory map cannot be read: nothing can be told
};

// What the `count` words at `slots` hold.
CodeLook lookAtSlots(const void* const* slots, std::size_t count);

// Whether the `count` words at `words` can be read (Code: they can), whatever they hold.
CodeLook lookAtWords(const void* const* words, std::size_t count);

}  // namespace wavread_check
