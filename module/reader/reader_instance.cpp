// The class's initialise and terminate callbacks, and the instance size the
// catalogue reports.
#include <cstring>

#include "module/framework/factories.h"
#include "host/sound_description.h"

namespace wavread {

const std::uint32_t kReaderInstanceSize = sizeof(ReaderInstance);

// Clears the sound state; the host header, modeFlags and compressionId stay as the
// host delivered them (the reading road writes both before it reads them).
Status WAVR_CALL InitReaderInstance(void* instance) {
  auto* state = static_cast<ReaderInstance*>(instance);
  std::memset(&state->sound, 0, sizeof(state->sound));
  state->fileDataOffset = 0;
  state->fileDataLength = 0;
  return kStatusOk;
}

// The instance holds nothing of its own to give back.
void WAVR_CALL TermReaderInstance(void*) {}

}  // namespace wavread
