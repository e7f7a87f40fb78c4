// The module-wide live-object counter.
#include "module/framework/live_objects.h"

#include <atomic>

namespace wavread {
namespace {
std::atomic<std::uint32_t> gLiveObjects{0};
}  // namespace

// Create calls this before Construct, so the Release after a failed Construct balances it.
void countObjectBorn() { gLiveObjects.fetch_add(1, std::memory_order_relaxed); }
void countObjectEnded() { gLiveObjects.fetch_sub(1, std::memory_order_relaxed); }
// A snapshot: another thread may change the count right after the load.
std::uint32_t liveObjectCount() { return gLiveObjects.load(std::memory_order_relaxed); }

}  // namespace wavread
