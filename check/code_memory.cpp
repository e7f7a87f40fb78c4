// The memory map lookups: VirtualQuery on Windows, /proc/self/maps on Linux.
#include "check/code_memory.h"

#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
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

// The whole map, however long its lines (a mapped file's name may run to thousands
// of bytes); false when it cannot be read at all.
bool readMapText(std::string& text) {
  const int map = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (map < 0) return false;
  char piece[4096];
  bool whole = true;
  for (;;) {
    const ssize_t got = ::read(map, piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) whole = false;
    if (got <= 0) break;
    text.append(piece, static_cast<std::size_t>(got));
  }
  ::close(map);
  return whole && !text.empty();
}

bool hexNumber(const std::string& text, std::size_t& at, std::uintptr_t& value) {
  const std::size_t start = at;
  value = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) break;
    value = value * 16 + static_cast<std::uintptr_t>(digit);
  }
  return at > start;
}

// Each line starts "start-end perms ...": the rest of a line (a file's name) is
// skipped to its end, so no part of a name is ever taken for a region.
bool readMap(std::vector<Region>& regions) {
  std::string text;
  if (!readMapText(text)) return false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::size_t lineEnd = end == std::string::npos ? text.size() : end;
    Region region{};
    std::size_t i = at;
    if (hexNumber(text, i, region.start) && i < lineEnd && text[i] == '-' && hexNumber(text, ++i, region.end) &&
        i + 4 < lineEnd && text[i] == ' ') {
      region.read = text[i + 1] == 'r';
      region.execute = text[i + 3] == 'x';
      regions.push_back(region);
    }
    at = lineEnd + 1;
  }
  return !regions.empty();
}

const Region* regionOf(const std::vector<Region>& regions, const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  for (const Region& region : regions)
    if (at >= region.start && at < region.end) return &region;
  return nullptr;
}

#endif

}  // namespace

namespace {

// A word of a table a host wrote, which may lie anywhere (off its alignment too).
const void* wordAt(const void* const* slot) {
  const void* word = nullptr;
  std::memcpy(&word, slot, sizeof word);
  return word;
}

CodeLook look(const void* const* slots, std::size_t count, bool code) {
#if defined(_WIN32)
  for (std::size_t i = 0; i < count; ++i) {
    const void* const* slot = slots + i;
    if (!readable(slot) || !readable(reinterpret_cast<const char*>(slot + 1) - 1)) return CodeLook::NotCode;
    if (code && !executable(wordAt(slot))) return CodeLook::NotCode;
  }
  return CodeLook::Code;
#else
  std::vector<Region> regions;
  if (!readMap(regions)) return CodeLook::Unknown;
  for (std::size_t i = 0; i < count; ++i) {
    const void* const* slot = slots + i;
    const Region* first = regionOf(regions, slot);
    const Region* last = regionOf(regions, reinterpret_cast<const char*>(slot + 1) - 1);
    if (first == nullptr || last == nullptr || !first->read || !last->read) return CodeLook::NotCode;
    if (!code) continue;
    const Region* target = regionOf(regions, wordAt(slot));
    if (target == nullptr || !target->execute) return CodeLook::NotCode;
  }
  return CodeLook::Code;
#endif
}

}  // namespace

CodeLook lookAtSlots(const void* const* slots, std::size_t count) { return look(slots, count, true); }
CodeLook lookAtWords(const void* const* words, std::size_t count) { return look(words, count, false); }

}  // namespace wavread_check
