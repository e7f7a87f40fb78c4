// Copying from a read-only map of a file that someone else may cut short meanwhile.
// Touching a mapped page that no longer has file behind it raises SIGBUS; a copy made
// here survives that: the map is then replaced by zero pages, the copy runs to its
// end, and the caller learns that the map can no longer be trusted.
#pragma once

#include <cstddef>
#include <cstdint>

namespace standin {

// Installs the handler (once per process); called when a map is made, so that the
// copies themselves pay nothing for it.
void prepareGuardedMapCopies();

// Copies `count` bytes at `from` (inside the map [mapBegin, mapBegin + mapSize)) into
// `to`. Returns false when the file behind the map was cut short: the map then reads
// as zeros and the caller reads the file another way. prepareGuardedMapCopies() must
// have been called.
bool guardedMapCopy(void* to, const std::uint8_t* from, std::size_t count, const std::uint8_t* mapBegin,
                    std::size_t mapSize);

}  // namespace standin
