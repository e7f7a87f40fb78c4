// The real module behind the layer: WAVRead beside the layer's own file, or the file
// that WAVREAD_CHECK_MODULE names. It is loaded on the first export call (never from
// the library's entry point) and its class form read once.
#pragma once

#include <cstdint>
#include <string>

#include "common/module_exports.h"
#include "host/exports.h"

namespace wavread_check {

// The module's exports, then what the layer reads from it once.
struct RealModule : common::ModuleExports {
  // The class form, read from the module at load.
  std::uint32_t instanceSize = 0;
  wavread::InitInstanceProc init = nullptr;
  wavread::TermInstanceProc term = nullptr;
  std::string path;
};

// The loaded module, or null when it cannot be loaded (said once in the report).
const RealModule* realModule();

// Gives the module back, when nothing of it is in use any more.
void unloadRealModule();

}  // namespace wavread_check
