// Trace lines and the texts they are made of.
#include "check/trace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "check/report.h"
#include "common/status_names.h"

namespace wavread_check {

// Turns the values of a boundary call into text and writes the finished trace line to the report.
// The mode comes from the environment, and traceMode in the header keeps the first answer for the
// life of the process. Args collects name=value pairs in call order, with an arrow before what the
// call wrote back, and traceCall joins that text with the object, operation, result, thread and
// depth. Thread number and depth are kept per thread.
TraceMode readTraceMode() {
  const char* value = std::getenv("WAVREAD_CHECK_TRACE");
  if (value == nullptr || *value == '\0' || std::strcmp(value, "0") == 0 || std::strcmp(value, "off") == 0)
    return TraceMode::Off;
  if (std::strcmp(value, "json") == 0) return TraceMode::Json;
  // Other values, 1 and text among them, select text; the comparisons are case-sensitive, so JSON
  // in capitals does too.
  return TraceMode::Text;
}

std::uint32_t threadNumber() {
  static std::atomic<std::uint32_t> next{1};
  // The initialiser runs once in each thread, on its first call here, so the number stays fixed
  // for that thread. Numbers start at 1 and are not handed out again when a thread ends.
  thread_local const std::uint32_t number = next.fetch_add(1, std::memory_order_relaxed);
  return number;
}

// Returns a reference so that the caller can raise and lower the depth itself; each raise needs
// its matching lowering on the same thread.
int& callDepth() {
  thread_local int depth = 0;
  return depth;
}

std::string guidText(const wavread::Guid* guid) { return guid == nullptr ? "null" : guidText(*guid); }

std::string statusText(wavread::Status status) {
  const char* name = common::statusName(status);
  return name == nullptr ? common::statusHex(status) : std::string(name) + " (" + common::statusHex(status) + ")";
}

std::string pointerText(const void* pointer) {
  if (pointer == nullptr) return "null";
  // A 64-bit address needs at most 19 characters with prefix and terminator.
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer)));
  return text;
}

// Starts a pair and puts the comma before every pair but the first of its group, as in count=3,
// buffer=null.
void Args::separate(const char* name) {
  if (!first_) text_ += ", ";
  first_ = false;
  text_ += name;
  text_ += '=';
}

Args& Args::number(const char* name, std::uint64_t value) {
  separate(name);
  text_ += std::to_string(value);
  return *this;
}

Args& Args::hex(const char* name, std::uint32_t value) {
  separate(name);
  char text[12];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  text_ += text;
  return *this;
}

Args& Args::pointer(const char* name, const void* value) {
  separate(name);
  text_ += pointerText(value);
  return *this;
}

Args& Args::guid(const char* name, const wavread::Guid* value) {
  separate(name);
  text_ += guidText(value);
  return *this;
}

// Shows the address and size only; the bytes themselves are not read.
Args& Args::buffer(const char* name, const void* address, std::uint32_t size) {
  separate(name);
  text_ += pointerText(address) + " (" + std::to_string(size) + " bytes)";
  return *this;
}

Args& Args::object(const char* name, const std::string& label) {
  separate(name);
  text_ += label;
  return *this;
}

Args& Args::text(const char* name, const char* value) {
  separate(name);
  // The quoting also escapes line breaks, so a value cannot split a trace line.
  text_ += value == nullptr ? std::string("null") : jsonString(value);
  return *this;
}

Args& Args::returned() {
  // With count=3 before it and got=2 after it, the text reads count=3 -> got=2. Setting first_
  // again keeps a comma from following the arrow, and with no arguments the leading space is left
  // out.
  if (!afterReturn_) text_ += first_ ? "-> " : " -> ";
  afterReturn_ = true;
  first_ = true;
  return *this;
}

void traceCall(bool hostToModule, const std::string& object, const char* operation,
               const std::string& arguments, const std::string& result, int depth) {
  const char* direction = hostToModule ? "host>module" : "module>host";
  if (traceMode() == TraceMode::Json) {
    const std::string words = object + "." + operation + "(" + arguments + ") = " + result;
    writeReportLine("{\"event\":\"call\",\"direction\":\"" + std::string(direction) +
                    "\",\"object\":" + jsonString(object) + ",\"operation\":" + jsonString(operation) +
                    ",\"arguments\":" + jsonString(arguments) + ",\"result\":" + jsonString(result) +
                    ",\"thread\":" + std::to_string(threadNumber()) + ",\"depth\":" + std::to_string(depth) +
                    ",\"message\":" + jsonString(words) + "}");
    return;
  }
  std::string line = "[t" + std::to_string(threadNumber()) + "] " + std::string(static_cast<std::size_t>(depth) * 2, ' ') +
                     (hostToModule ? "host -> module  " : "module -> host  ") + object + "." + operation + "(" +
                     arguments + ") = " + result;
  writeTraceText(line);
}

void traceNote(bool hostToModule, const std::string& call, const std::string& words, int depth) {
  const char* direction = hostToModule ? "host>module" : "module>host";
  if (traceMode() == TraceMode::Json) {
    writeReportLine("{\"event\":\"note\",\"direction\":\"" + std::string(direction) + "\",\"call\":" + jsonString(call) +
                    ",\"thread\":" + std::to_string(threadNumber()) + ",\"depth\":" + std::to_string(depth) +
                    ",\"message\":" + jsonString(call + ": " + words) + "}");
    return;
  }
  writeTraceText("[t" + std::to_string(threadNumber()) + "] " + std::string(static_cast<std::size_t>(depth) * 2, ' ') +
                 "note  " + call + ": " + words);
}

}  // namespace wavread_check
