// The trace of every call across the boundary (WAVREAD_CHECK_TRACE): direction,
// object, operation, arguments, result, thread and nesting depth, as readable text on
// standard error ("text" or "1") or one JSON object per line in the report ("json").
// A line is written when its call returns, so an inner call's line comes before the
// line of the call around it; the depth tells them apart.
#pragma once

#include <cstdint>
#include <string>

#include "common/guid_text.h"
#include "host/guid.h"
#include "host/status.h"

namespace wavread_check {

enum class TraceMode : std::uint8_t { Off, Text, Json };

// WAVREAD_CHECK_TRACE, read on the first call.
TraceMode readTraceMode();
inline TraceMode traceMode() {
  static const TraceMode mode = readTraceMode();
  return mode;
}
inline bool tracing() { return traceMode() != TraceMode::Off; }

// A small number per thread, in the order threads first cross the boundary.
std::uint32_t threadNumber();
// The nesting depth of boundary calls on this thread (0 outside any call), kept
// only while tracing.
int& callDepth();

using common::guidText;                           // registry form
std::string guidText(const wavread::Guid* guid);  // registry form, or "null"
std::string statusText(wavread::Status status);   // its name and code: "ok (0x00000000)"
std::string pointerText(const void* pointer);     // "0x..." or "null"

// A call's arguments and what it wrote back, for the trace.
class Args {
 public:
  Args& number(const char* name, std::uint64_t value);
  Args& hex(const char* name, std::uint32_t value);
  Args& pointer(const char* name, const void* value);
  Args& guid(const char* name, const wavread::Guid* value);
  Args& buffer(const char* name, const void* address, std::uint32_t size);
  Args& object(const char* name, const std::string& label);
  Args& text(const char* name, const char* value);
  // What follows is what the call wrote back.
  Args& returned();
  const std::string& str() const { return text_; }

 private:
  void separate(const char* name);
  std::string text_;
  bool afterReturn_ = false;
  bool first_ = true;
};

// A line of the trace said inside a call (`call` such as "IWavReader#1.ReadSound"),
// before it goes on: what the layer passes on without being able to judge it.
void traceNote(bool hostToModule, const std::string& call, const std::string& words, int depth);

// One line of the trace.
void traceCall(bool hostToModule, const std::string& object, const char* operation,
               const std::string& arguments, const std::string& result, int depth);

}  // namespace wavread_check
