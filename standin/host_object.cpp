// The count of live host objects.
#include "standin/host_object.h"

#include <atomic>

namespace standin {
namespace {
// Host objects are made and ended on every thread that reads.
std::atomic<std::int64_t> gLiveHostObjects{0};
}  // namespace

std::uint32_t liveHostObjects() { return static_cast<std::uint32_t>(gLiveHostObjects.load()); }
void countHostObject(int delta) { gLiveHostObjects.fetch_add(delta); }

}  // namespace standin
