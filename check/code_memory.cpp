// The memory map lookups: VirtualQuery on Windows, /proc/self/maps on Linux.
#include "check/code_memory.h"

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdio>
#include <vector>
#endif

namespace wavread_check {
namespace {

#if defined(_WIN32)

DWORD protectionAt(const void* address) {
  MEMORY_BASIC_INFORMATION region{};
  if (VirtualQuery(address, &region, sizeof region) != sizeof region || region.State != MEM_COMMIT) return 0;
  if ((region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) return 0;
  return region.Protect;
}

bool readable(const void* address) { return protectionAt(address) != 0; }

bool executable(const void* address) {
  return (protectionAt(address) &
          (PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)) != 0;
}

#else

struct Region {
  std::uintptr_t start;
  std::uintptr_t end;
  bool read;
  bool execute;
};

std::vector<Region> readMap() {
  std::vector<Region> regions;
  std::FILE* map = std::fopen("/proc/self/maps", "re");
  if (map == nullptr) return regions;
  char line[512];
  while (std::fgets(line, sizeof line, map) != nullptr) {
    unsigned long long start = 0;
    unsigned long long end = 0;
    char perms[5] = {};
    if (std::sscanf(line, "%llx-%llx %4s", &start, &end, perms) == 3)
      regions.push_back({static_cast<std::uintptr_t>(start), static_cast<std::uintptr_t>(end), perms[0] == 'r',
                         perms[2] == 'x'});
  }
  std::fclose(map);
  return regions;
}

const Region* regionOf(const std::vector<Region>& regions, const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  for (const Region& region : regions)
    if (at >= region.start && at < region.end) return &region;
  return nullptr;
}

#endif

}  // namespace

bool slotsAreCode(const void* const* slots, std::size_t count) {
#if defined(_WIN32)
  for (std::size_t i = 0; i < count; ++i) {
    const void* const* slot = slots + i;
    if (!readable(slot) || !readable(reinterpret_cast<const char*>(slot + 1) - 1)) return false;
    if (!executable(*slot)) return false;
  }
  return true;
#else
  const std::vector<Region> regions = readMap();
  if (regions.empty()) return true;  // no map to look at: nothing shows otherwise
  for (std::size_t i = 0; i < count; ++i) {
    const void* const* slot = slots + i;
    const Region* first = regionOf(regions, slot);
    const Region* last = regionOf(regions, reinterpret_cast<const char*>(slot + 1) - 1);
    if (first == nullptr || last == nullptr || !first->read || !last->read) return false;
    const Region* code = regionOf(regions, *slot);
    if (code == nullptr || !code->execute) return false;
  }
  return true;
#endif
}

}  // namespace wavread_check
