// Instance records, shadows and the thread rule's bookkeeping.
#include "check/instance_records.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "check/host_wrappers.h"
#include "check/object_ledger.h"
#include "check/shared_state.h"
#include "check/trace.h"

namespace wavread_check {

// Keeps a record for each initialised instance and the second block, the shadow, that the module
// works on in place of the host's. recordInstance copies the host's block and points the copy's
// header into the layer; later copies move body bytes between the two blocks, and pointers are
// translated by equal offset. The lookups share one mutex, while owner and depth admit one thread
// at a time to an instance. A shadow is freed after termination, once no module reference and no
// running call is left.
extern const wavread::InstanceBaseTable kShadowBaseTable;  // instance_base.cpp

namespace {

// The header before this offset differs between the two blocks, so the later copies in both
// directions start behind it.
constexpr std::size_t kBody = sizeof(wavread::InstanceHeader);

// How many ended blocks the layer remembers, to tell a call on an ended instance from
// one on a block never initialised: the newest, so that what the layer keeps does not
// grow with the instances a host makes.
constexpr std::size_t kEndedRemembered = 1024;

struct Records {
  std::mutex mutex;
  std::unordered_map<const void*, InstanceRecord*> live;
  std::unordered_set<const void*> ended;
  std::deque<const void*> endedOrder;   // oldest first
  std::unordered_set<InstanceRecord*> kept;  // every record not freed yet, ended ones too
  std::uint32_t nextId = 1;
};

void freeRecord(InstanceRecord* record) {
  ::operator delete(record->shadow, std::align_val_t{16});
  delete[] record->mirror;
  delete record;
}

// Copies into `to` each byte of the body that `from` changed since the mirror's copy.
void carry(const std::uint8_t* from, std::uint8_t* mirror, std::uint8_t* to, std::uint32_t size) {
  if (std::memcmp(from + kBody, mirror + kBody, size - kBody) == 0) return;
  for (std::uint32_t i = kBody; i < size; ++i)
    if (from[i] != mirror[i]) to[i] = mirror[i] = from[i];
}

// On the heap: records outlive every object that names them, up to the unload.
SharedState<Records> allRecords;

Records& records() { return allRecords.get(); }

}  // namespace

InstanceRecord* recordInstance(void* hostBlock, std::uint32_t size) {
  auto* shadow = static_cast<std::uint8_t*>(::operator new(size, std::align_val_t{16}, std::nothrow));
  if (shadow == nullptr) return nullptr;
  auto* mirror = new (std::nothrow) std::uint8_t[size];
  auto* record = new (std::nothrow) InstanceRecord;
  if (record == nullptr || mirror == nullptr) {
    ::operator delete(shadow, std::align_val_t{16});
    delete[] mirror;
    delete record;
    return nullptr;
  }
  record->hostBlock = static_cast<std::uint8_t*>(hostBlock);
  record->shadow = shadow;
  record->mirror = mirror;
  record->size = size;
  std::memcpy(&record->host, hostBlock, kBody);
  std::memcpy(shadow, hostBlock, size);
  std::memcpy(mirror, hostBlock, size);
  {
    Records& all = records();
    const std::lock_guard<std::mutex> lock(all.mutex);
    record->id = all.nextId++;
    all.kept.insert(record);
    all.live[hostBlock] = record;
    all.ended.erase(hostBlock);  // its place in endedOrder goes when it comes round
  }
  auto& header = *reinterpret_cast<wavread::InstanceHeader*>(shadow);
  header.baseTable = &kShadowBaseTable;
  header.hostWord1 = record;
  header.hostCallback = static_cast<wavread::IHostCallback*>(
      lendToModule(record->host.hostCallback, Kind::Callback, record));
  header.hostAllocator = static_cast<wavread::IHostAllocator*>(
      lendToModule(record->host.hostAllocator, Kind::Allocator, record));
  return record;
}

InstanceRecord* findInstance(const void* hostBlock) {
  Records& all = records();
  const std::lock_guard<std::mutex> lock(all.mutex);
  const auto found = all.live.find(hostBlock);
  return found == all.live.end() ? nullptr : found->second;
}

bool wasTerminated(const void* hostBlock) {
  Records& all = records();
  const std::lock_guard<std::mutex> lock(all.mutex);
  return all.ended.count(hostBlock) != 0;
}

void terminateInstance(InstanceRecord* record) {
  {
    Records& all = records();
    const std::lock_guard<std::mutex> lock(all.mutex);
    const auto found = all.live.find(record->hostBlock);
    if (found != all.live.end() && found->second == record) all.live.erase(found);
    if (all.ended.insert(record->hostBlock).second) {
      all.endedOrder.push_back(record->hostBlock);
      while (all.endedOrder.size() > kEndedRemembered) {
        // A block ended again after it was initialised anew has a later place too.
        const void* const oldest = all.endedOrder.front();
        all.endedOrder.pop_front();
        if (std::find(all.endedOrder.begin(), all.endedOrder.end(), oldest) == all.endedOrder.end())
          all.ended.erase(oldest);
      }
    }
  }
  record->terminated.store(true);
  retireIfDone(record);
}

void retireIfDone(InstanceRecord* record) {
  if (!record->terminated.load() || record->moduleRefs.load() > 0) return;
  if (record->depth > 0) {
    record->retireWhenIdle = true;
    return;
  }
  forgetInstance(record);
  {
    Records& all = records();
    const std::lock_guard<std::mutex> lock(all.mutex);
    all.kept.erase(record);
  }
  freeRecord(record);
}

void freeRecords() {
  Records* const all = allRecords.peek();
  if (all == nullptr) return;
  for (InstanceRecord* record : all->kept) freeRecord(record);
  allRecords.free();
}

void hostRangeToShadow(InstanceRecord* record, const void* hostPointer, std::uint32_t size) {
  if (record == nullptr || record->terminated.load(std::memory_order_relaxed)) return;
  const auto address = reinterpret_cast<std::uintptr_t>(hostPointer);
  const auto start = reinterpret_cast<std::uintptr_t>(record->hostBlock);
  if (address < start + kBody || address >= start + record->size) return;
  const std::uintptr_t offset = address - start;
  const std::uintptr_t count = size < record->size - offset ? size : record->size - offset;
  std::memcpy(record->shadow + offset, record->hostBlock + offset, count);
  std::memcpy(record->mirror + offset, record->hostBlock + offset, count);
}

void bodyToHost(InstanceRecord* record) {
  if (record == nullptr || record->terminated.load(std::memory_order_relaxed)) return;
  carry(record->shadow, record->mirror, record->hostBlock, record->size);
}

void bodyToModule(InstanceRecord* record) {
  if (record == nullptr || record->terminated.load(std::memory_order_relaxed)) return;
  carry(record->hostBlock, record->mirror, record->shadow, record->size);
}

void* shadowToHost(const InstanceRecord* record, void* pointer) {
  if (record == nullptr) return pointer;
  const auto address = reinterpret_cast<std::uintptr_t>(pointer);
  const auto start = reinterpret_cast<std::uintptr_t>(record->shadow);
  if (address < start + kBody || address >= start + record->size) return pointer;
  return record->hostBlock + (address - start);
}

void* hostToShadow(const InstanceRecord* record, void* pointer) {
  if (record == nullptr) return pointer;
  const auto address = reinterpret_cast<std::uintptr_t>(pointer);
  const auto start = reinterpret_cast<std::uintptr_t>(record->hostBlock);
  if (address < start + kBody || address >= start + record->size) return pointer;
  return record->shadow + (address - start);
}

bool enterInstance(InstanceRecord* record) {
  const std::uint32_t me = threadNumber();
  std::uint32_t expected = 0;
  if (record->owner.compare_exchange_strong(expected, me, std::memory_order_acquire)) {
    record->depth = 1;
    return true;
  }
  // A failed exchange leaves the present owner in expected. Thread 3 entering twice gets depth 1,
  // then 2; thread 5 is refused meanwhile.
  if (expected != me) return false;
  ++record->depth;
  return true;
}

void leaveInstance(InstanceRecord* record) {
  if (--record->depth > 0) return;
  const bool retire = record->retireWhenIdle;
  record->retireWhenIdle = false;
  record->owner.store(0, std::memory_order_release);
  if (retire) retireIfDone(record);  // the last use of the record
}

}  // namespace wavread_check
