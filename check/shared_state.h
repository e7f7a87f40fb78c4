// A piece of the layer's state shared by every thread, made on first use by whichever
// thread comes first and freed when the layer is unloaded. Two threads that arrive at
// once both get the one object that was published; the loser's copy is discarded.
#pragma once

#include <atomic>
#include <new>

namespace wavread_check {

template <class T>
class SharedState {
 public:
  // The object, made now if no thread made it yet.
  T& get() {
    T* current = object_.load(std::memory_order_acquire);
    if (current != nullptr) return *current;
    T* const made = new T;
    if (object_.compare_exchange_strong(current, made, std::memory_order_acq_rel, std::memory_order_acquire))
      return *made;
    delete made;  // another thread published its object first
    return *current;
  }
  // The object if one was made, else null.
  T* peek() const { return object_.load(std::memory_order_acquire); }
  // Frees the object, when nothing can reach it any more; a later get() makes a new one.
  void free() { delete object_.exchange(nullptr, std::memory_order_acq_rel); }

 private:
  std::atomic<T*> object_{nullptr};
};

}  // namespace wavread_check
