// The host operations a watcher of the stand-in host tells apart (standin/call_watch.h):
// one name per operation of the host's objects, the stream's rarely used ones together.
#pragma once

#include <cstdint>

namespace standin {

enum class HostCall : std::uint8_t {
  Alloc,
  CreateInstance,
  AuxObtain,
  LookupFormatId,
  OpenSourceStream,
  OpenTargetStream,
  StreamOpen,
  StreamClose,
  StreamRead,
  StreamGetPosition,
  StreamSetPosition,
  StreamGetEnd,
  StreamFlush,
  StreamOther,  // StreamOp4, StreamOp5, StreamOp10
  ReceptorAttachStream,
  ReceptorNegotiateFormat,
  ReceptorSetDescription,
  ReceptorGetBuffer,
  ReceptorCommitBuffer,
  ReceptorTakeStream,
  RegistryGetEntryDictionary,
  DictionaryPut,
  Count
};

}  // namespace standin
