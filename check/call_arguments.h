// The arguments of the layer's wrapper operations, each described once where the
// operation is written: how the layer passes it across (unchanged, unwrapped, wrapped,
// moved between the host's block and the shadow), whether the module needs it not
// null, and how the trace shows it. An argument given without a description passes
// unchanged and stays out of the trace.
#pragma once

#include <cstdint>
#include <type_traits>

#include "check/call_scope.h"
#include "check/instance_records.h"
#include "check/object_ledger.h"
#include "check/trace.h"

namespace wavread_check::arg {

// What every description has by default: no check, shown before the results.
struct Piece {
  static constexpr bool kReturned = false;
  bool admit(HostCall&) const { return true; }
  void show(Args&) const {}
  void showReturned(Args&) const {}
};

template <class T>
struct Number : Piece {
  const char* name;
  T value;
  T pass(InstanceRecord*) const { return value; }
  void show(Args& a) const { a.number(name, value); }
};
template <class T>
Number<T> number(const char* name, T value) { return {{}, name, value}; }

struct Hex : Piece {
  const char* name;
  std::uint32_t value;
  std::uint32_t pass(InstanceRecord*) const { return value; }
  void show(Args& a) const { a.hex(name, value); }
};
inline Hex hex(const char* name, std::uint32_t value) { return {{}, name, value}; }

template <class T>
struct Pointer : Piece {
  const char* name;
  T* value;
  T* pass(InstanceRecord*) const { return value; }
  void show(Args& a) const { a.pointer(name, value); }
};
template <class T>
Pointer<T> pointer(const char* name, T* value) { return {{}, name, value}; }

struct Text : Piece {
  const char* name;
  const char* value;
  const char* pass(InstanceRecord*) const { return value; }
  void show(Args& a) const { a.text(name, value); }
};
inline Text text(const char* name, const char* value) { return {{}, name, value}; }

// Bytes at `value`, `size` of them: the module needs the buffer when it has room.
template <class T>
struct Bytes : Piece {
  const char* name;
  T* value;
  std::uint32_t size;
  bool admit(HostCall& call) const { return size == 0 || call.needs(value, name); }
  T* pass(InstanceRecord*) const { return value; }
  void show(Args& a) const { a.buffer(name, value, size); }
};
template <class T>
Bytes<T> bytes(const char* name, T* value, std::uint32_t size) { return {{}, name, value, size}; }

// One of the module's own objects the host hands back: the module gets its own pointer.
template <class T>
struct ModuleObject : Pointer<T> {
  T* pass(InstanceRecord*) const { return static_cast<T*>(backToModule(this->value)); }
};
template <class T>
ModuleObject<T> moduleObject(const char* name, T* value) { return {{{}, name, value}}; }

// A host object for the module: the module gets the layer's wrapper of `kind`.
template <class T>
struct LentHostObject : Pointer<T> {
  Kind kind;
  T* pass(InstanceRecord* instance) const { return static_cast<T*>(lendToModule(this->value, kind, instance)); }
};
template <class T>
LentHostObject<T> lent(const char* name, T* value, Kind kind) { return {{{}, name, value}, kind}; }

// An object of the module's the host gets for the call alone, looked at no closer.
template <class T>
struct ShownForCall : Pointer<T> {
  T* pass(InstanceRecord* instance) const {
    return static_cast<T*>(showToHost(this->value, Kind::Opaque, instance, false, ""));
  }
};
template <class T>
ShownForCall<T> shown(const char* name, T* value) { return {{{}, name, value}}; }

// A pointer into the host's block: the module gets the same place in its shadow.
template <class T>
struct IntoShadow : Pointer<T> {
  T* pass(InstanceRecord* instance) const { return static_cast<T*>(hostToShadow(instance, this->value)); }
};
template <class T>
IntoShadow<T> intoShadow(const char* name, T* value) { return {{{}, name, value}}; }

// An out argument the module writes: needed, and its value shown among the results.
template <class T>
struct OutNumber : Piece {
  static constexpr bool kReturned = true;
  const char* name;
  T* value;
  bool admit(HostCall& call) const { return call.needs(value, name); }
  T* pass(InstanceRecord*) const { return value; }
  void showReturned(Args& a) const { a.number(name, static_cast<std::uint32_t>(*value)); }
};
template <class T>
OutNumber<T> outNumber(const char* name, T* value) { return {{}, name, value}; }

template <class T>
struct OutPointer : Piece {
  static constexpr bool kReturned = true;
  const char* name;
  T** value;
  bool admit(HostCall& call) const { return call.needs(value, name); }
  T** pass(InstanceRecord*) const { return value; }
  void showReturned(Args& a) const { a.pointer(name, *value); }
};
template <class T>
OutPointer<T> outPointer(const char* name, T** value) { return {{}, name, value}; }

// Any description, with the module needing its pointer not null.
template <class P>
struct Needed : P {
  bool admit(HostCall& call) const { return call.needs(this->value, this->name); }
};
template <class P>
Needed<P> needed(P piece) { return {piece}; }

// A pointer the module needs that the trace leaves out.
template <class T>
struct NeededQuietly : Piece {
  const char* name;
  T* value;
  bool admit(HostCall& call) const { return call.needs(value, name); }
  T* pass(InstanceRecord*) const { return value; }
};
template <class T>
NeededQuietly<T> neededQuietly(const char* name, T* value) { return {{}, name, value}; }

// The same operations for a plain argument, which passes unchanged and unseen.
template <class P>
constexpr bool kDescribed = std::is_base_of_v<Piece, P>;

template <class P>
bool admit(HostCall& call, const P& piece) {
  if constexpr (kDescribed<P>) return piece.admit(call);
  else return true;
}
template <class P>
constexpr bool returned() {
  if constexpr (kDescribed<P>) return P::kReturned;
  else return false;
}

template <class P>
auto pass(const P& piece, InstanceRecord* instance) {
  if constexpr (kDescribed<P>) return piece.pass(instance);
  else return piece;
}
template <class... P>
void describe(Args& a, const P&... pieces) {
  ([&] { if constexpr (kDescribed<P>) pieces.show(a); }(), ...);
  if constexpr ((returned<P>() || ...)) {
    a.returned();
    ([&] { if constexpr (kDescribed<P>) pieces.showReturned(a); }(), ...);
  }
}

}  // namespace wavread_check::arg
