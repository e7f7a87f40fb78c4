// Instance records, shadows and the thread rule's bookkeeping.
#include "check/instance_records.h"

#include <cstring>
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

extern const wavread::InstanceBaseTable kShadowBaseTable;  // instance_base.cpp

namespace {

constexpr std::size_t kBody = sizeof(wavread::InstanceHeader);

struct Records {
  std::mutex mutex;
  std::unordered_map<const void*, InstanceRecord*> live;
  std::unordered_set<const void*> ended;
  std::vector<InstanceRecord*> made;  // every record, ended ones too
  std::uint32_t nextId = 1;
};

// On the heap: records outlive every object that names them, up to the unload.
SharedState<Records> allRecords;

Records& records() { return allRecords.get(); }

}  // namespace

InstanceRecord* recordInstance(void* hostBlock, std::uint32_t size) {
  auto* shadow = static_cast<std::uint8_t*>(::operator new(size, std::align_val_t{16}, std::nothrow));
  if (shadow == nullptr) return nullptr;
  auto* record = new (std::nothrow) InstanceRecord;
  if (record == nullptr) {
    ::operator delete(shadow, std::align_val_t{16});
    return nullptr;
  }
  record->hostBlock = static_cast<std::uint8_t*>(hostBlock);
  record->shadow = shadow;
  record->size = size;
  std::memcpy(&record->host, hostBlock, kBody);
  std::memcpy(shadow, hostBlock, size);
  {
    Records& all = records();
    const std::lock_guard<std::mutex> lock(all.mutex);
    record->id = all.nextId++;
    all.made.push_back(record);
    all.live[hostBlock] = record;
    all.ended.erase(hostBlock);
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
    all.ended.insert(record->hostBlock);
  }
  record->terminated.store(true);
  retireIfDone(record);
}

void retireIfDone(InstanceRecord* record) {
  if (!record->terminated.load() || record->moduleRefs.load() > 0 || record->shadow == nullptr) return;
  if (record->depth > 0) {
    record->retireWhenIdle = true;
    return;
  }
  forgetInstance(record);
  ::operator delete(record->shadow, std::align_val_t{16});
  record->shadow = nullptr;
}

void freeRecords() {
  Records* const all = allRecords.peek();
  if (all == nullptr) return;
  for (InstanceRecord* record : all->made) {
    if (record->shadow != nullptr) ::operator delete(record->shadow, std::align_val_t{16});
    delete record;
  }
  allRecords.free();
}

void hostRangeToShadow(InstanceRecord* record, const void* hostPointer, std::uint32_t size) {
  if (record == nullptr || record->shadow == nullptr || record->terminated.load(std::memory_order_relaxed)) return;
  const auto address = reinterpret_cast<std::uintptr_t>(hostPointer);
  const auto start = reinterpret_cast<std::uintptr_t>(record->hostBlock);
  if (address < start + kBody || address >= start + record->size) return;
  const std::uintptr_t offset = address - start;
  const std::uintptr_t count = size < record->size - offset ? size : record->size - offset;
  std::memcpy(record->shadow + offset, record->hostBlock + offset, count);
}

void bodyToHost(InstanceRecord* record) {
  if (record == nullptr || record->shadow == nullptr || record->terminated.load(std::memory_order_relaxed)) return;
  std::memcpy(record->hostBlock + kBody, record->shadow + kBody, record->size - kBody);
}

void* shadowToHost(const InstanceRecord* record, void* pointer) {
  if (record == nullptr || record->shadow == nullptr) return pointer;
  const auto address = reinterpret_cast<std::uintptr_t>(pointer);
  const auto start = reinterpret_cast<std::uintptr_t>(record->shadow);
  if (address < start + kBody || address >= start + record->size) return pointer;
  return record->hostBlock + (address - start);
}

void* hostToShadow(const InstanceRecord* record, void* pointer) {
  if (record == nullptr || record->shadow == nullptr) return pointer;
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
  if (expected != me) return false;
  ++record->depth;
  return true;
}

void leaveInstance(InstanceRecord* record) {
  if (--record->depth > 0) return;
  if (record->retireWhenIdle) {
    record->retireWhenIdle = false;
    retireIfDone(record);
  }
  record->owner.store(0, std::memory_order_release);
}

}  // namespace wavread_check
