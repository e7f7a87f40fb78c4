// The walk over a WAV file's RIFF chunks that fills a SoundDescription: the work
// behind IWavReader's ScanWaveChunks operation.
#pragma once

#include "host/guid.h"
#include "host/host_stream.h"
#include "host/records.h"

namespace wavread {

// Walks the chunks of `stream` from its current position until the RIFF "WAVE"
// form, the format chunk and the data chunk have all been met, then fills
// `description` and `compressionId` from them. Reads only chunk headers, the form
// type and the format chunk; everything else is passed by moving the position.
// Returns 0, kErrBadWaveFile, kErrEndOfStream or a status of the stream.
Status scanWaveChunks(IHostStream& stream, SoundDescription& description, Guid& compressionId);

}  // namespace wavread
