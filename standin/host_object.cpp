// The count of live host objects.
#include "standin/host_object.h"

namespace standin {
namespace {
std::int64_t gLiveHostObjects = 0;
}  // namespace

std::uint32_t liveHostObjects() { return static_cast<std::uint32_t>(gLiveHostObjects); }
void countHostObject(int delta) { gLiveHostObjects += delta; }

}  // namespace standin
