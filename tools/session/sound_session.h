// One WAV file read through the module: a new instance, its IWavReader with the file's
// source, and what the instance holds about the sound once a receptor is prepared.
#pragma once

#include <cstdint>

#include "host/module_interfaces.h"
#include "host/records.h"
#include "standin/host_instance.h"
#include "standin/ref.h"
#include "standin/sources.h"
#include "standin/standin_host.h"

namespace wavhost {

using wavread::Status;

// The reader's state in the instance, copied out at the offsets of ReaderInstance.
struct SoundState {
  wavread::SoundDescription sound;
  std::uint32_t fileDataOffset = 0;
  std::uint32_t fileDataLength = 0;
  wavread::Guid compressionId{};
};

class SoundSession {
 public:
  // Reads from `source` (the file a command opened, see deliverSound).
  SoundSession(standin::StandinHost& host, standin::Ref<standin::HostSource> source);

  // Makes the instance and the reader and hands the reader the source.
  Status open();
  wavread::IWavReader& reader() { return *reader_; }
  // Copies the reader's state out of the instance block.
  SoundState state() const;
  // Gives up the reader (and with it the view it may hold) and the instance.
  void close();

 private:
  standin::StandinHost& host_;
  standin::Ref<standin::HostSource> source_;
  standin::Ref<standin::HostInstance> instance_;
  standin::Ref<wavread::IWavReader> reader_;
};

}  // namespace wavhost
