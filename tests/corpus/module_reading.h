// What the module reads from a file, as a host gets it: through the stand-in host,
// a reader of a fresh instance, and one of the host's receptors per road.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host_services.h"
#include "standin/standin_host.h"

namespace corpus {

// One delivery of the file to a receptor, from the first ReadSound to the end.
struct ModuleDelivery {
  wavread::Status firstStatus = wavread::kStatusOk;  // of the call that prepared the receptor
  wavread::Status lastStatus = wavread::kStatusOk;   // of the call that ended the delivery
  bool ended = false;       // the delivery came to its end within the calls a file can need
  bool described = false;   // the receptor was handed a description
  wavread::SoundDescription description{};  // as it read when it was handed over
  wavread::Guid offeredEncoding{};          // the encoding id proposed in the negotiation
  std::vector<std::uint8_t> bytes;          // everything delivered, in order
};

struct ModuleReading {
  ModuleDelivery sampleData;  // pushed pieces, sample-data mode
  ModuleDelivery wholeFile;   // pushed pieces, whole-file mode
  ModuleDelivery streamView;  // a stream receptor reading the view, sample-data mode
  // Host objects, blocks or instance references that were still held after every
  // object of the reading had been released.
  bool leftSomethingBehind = false;

  // The module took the file: the preparation succeeded.
  bool accepted() const {
    return sampleData.firstStatus == wavread::kStatusOk ||
           sampleData.firstStatus == wavread::kStatusContinue;
  }
};

ModuleReading readWithModule(standin::StandinHost& host, const std::string& path);

}  // namespace corpus
