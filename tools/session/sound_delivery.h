// The one road by which the module delivers a file's sound to a command: info asks
// for the description alone, extract for the bytes pushed or through the stream view,
// plot for the sample data pushed. The plan says what to receive and how; two
// functions receive it: one for the description, told once before any bytes, and
// one for the bytes, piece by piece. A failure comes back worded, once for all
// commands: the input's own reason when the file could not be read, the tool's reason
// for a refusal of the module.
#pragma once

#include <cstdint>
#include <functional>

#include "standin/memory_stream.h"
#include "standin/receptors.h"
#include "standin/standin_host.h"
#include "tools/files/input_file.h"
#include "tools/report/failure.h"
#include "tools/session/sound_session.h"

namespace wavhost {

enum class DeliveryRoad : std::uint8_t {
  Pushed,  // the module pushes pieces into the receptor's buffers, one per ReadSound
  Stream,  // the module hands over its stream view, which is read to its end
};

inline constexpr std::uint32_t kDefaultPiece = 65536;

struct DeliveryPlan {
  standin::ReceptorMode mode = standin::ReceptorMode::SampleData;
  DeliveryRoad road = DeliveryRoad::Pushed;
  // Each pushed piece, or each read of the stream. 0 asks for the description alone:
  // the reader prepares, describes the sound and delivers nothing.
  std::uint32_t piece = kDefaultPiece;
  // false: the module's stream reads the file with positioned reads, no map.
  bool mapFile = true;
  // The file's bytes when they are read already (info's walk reads a small file
  // whole): the module reads them from memory and opens no file of its own.
  standin::SharedBytes fileBytes;
};

// Told once, before any bytes, with the instance's state and the description as the
// receptor was given it (an empty record when the module gave none: see
// Delivery::described). Answering false ends the delivery there, as a success.
using DescribedFunction = std::function<bool(const SoundState& state)>;
// Each piece in order. Answering false ends the delivery there (a failed write).
using BytesFunction = std::function<bool(const std::uint8_t* bytes, std::uint32_t count)>;

struct Delivery {
  bool described = false;       // the module described the sound
  bool stopped = false;         // one of the functions ended the delivery
  std::uint64_t promised = 0;   // the bytes the description promises: dataOffset + dataLength
  std::uint64_t delivered = 0;  // the bytes handed to the bytes function
};

// Delivers the sound of `input` (opened) through a new reader instance in `host`.
Expected<Delivery> deliverSound(standin::StandinHost& host, const InputFile& input, const DeliveryPlan& plan,
                                const DescribedFunction& described, const BytesFunction& bytes = {});

}  // namespace wavhost
