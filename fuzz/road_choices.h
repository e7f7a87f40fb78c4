// How an input of the fuzzer (and of the regression corpus) is laid out: six bytes
// that choose how the host drives the reading road, then the bytes of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/fault_plan.h"

namespace wavread_fuzz {

inline constexpr std::size_t kChoiceBytes = 6;

struct RoadChoices {
  // The sound receptor keeps the reader's proposal (the whole file) rather than
  // answering the null transfer format (the sample data alone).
  bool soundWholeFile = false;
  // The same for the stream receptor.
  bool streamWholeFile = false;
  // The first ReadSound names a receptor kind the reader does not serve.
  bool foreignKindFirst = false;
  // What the sound receptor lends on every GetBuffer: 1 to 65536 bytes. A capacity of
  // 0 is left out: by design it never ends a transfer.
  std::uint32_t pieceCapacity = 4096;
  // The count the stream receptor asks for on each Read of the view: small, a power
  // of two, or close to 2^32 so that the view's cut at its end is tested for wrapping.
  std::uint32_t streamReadSize = 4096;
  // The host call (from 1, over the whole road) that fails, or 0 for none: the
  // allocator answers null, any other call a failure status, or, when
  // `faultByShortRead` is set and the call is a read, the read delivers short.
  std::uint16_t failingCall = 0;
  bool faultByShortRead = false;
  // How the streams answer short and failing reads.
  standin::ReadAnswer readAnswer = standin::ReadAnswer::Plain;
};

// The choices at the head of an input; missing bytes count as zeros.
RoadChoices readChoices(const std::uint8_t* data, std::size_t size);

// An input that makes these choices (as closely as the six bytes can say them) and
// then holds `file`.
std::vector<std::uint8_t> encodeInput(const RoadChoices& choices,
                                      const std::vector<std::uint8_t>& file);

}  // namespace wavread_fuzz
