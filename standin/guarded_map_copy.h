// Copying from a read-only map of a file that someone else may cut short meanwhile.
// Touching a mapped page that no longer has file behind it raises SIGBUS; a copy made
// here survives that: the map is then replaced by zero pages, the copy runs to its
// end, and the caller learns that the map can no longer be trusted.
#pragma once

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace standin {

// The copy a thread is making from a map, for the fault handler; inline, so that a
// copy costs a few stores and a load beside the memcpy.
struct ActiveMapCopy {
  const std::uint8_t* mapBegin = nullptr;
  std::size_t mapSize = 0;
  volatile std::sig_atomic_t faulted = 0;
};
extern constinit thread_local ActiveMapCopy activeMapCopy;

// Installs the handler (once per process); called when a map is made, so that the
// copies themselves pay nothing for it.
void prepareGuardedMapCopies();

// Copies `count` bytes at `from` (inside the map [mapBegin, mapBegin + mapSize)) into
// `to`. Returns false when the file behind the map was cut short: the map then reads
// as zeros and the caller reads the file another way. prepareGuardedMapCopies() must
// have been called.
inline bool guardedMapCopy(void* to, const std::uint8_t* from, std::size_t count, const std::uint8_t* mapBegin,
                           std::size_t mapSize) {
  ActiveMapCopy& copy = activeMapCopy;
  copy.faulted = 0;
  copy.mapBegin = mapBegin;
  copy.mapSize = mapSize;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(to, from, count);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  copy.mapBegin = nullptr;
  return copy.faulted == 0;
}

}  // namespace standin
