// What the class catalogue lists: the instance form's size and callbacks, and the
// factories of the six interfaces. Each is defined beside the interface it makes.
#pragma once

#include <cstdint>

#include "module/framework/interface_object.h"

namespace wavread {

// The size of ReaderInstance, which the host allocates for every instance.
extern const std::uint32_t kReaderInstanceSize;

Status WAVR_CALL InitReaderInstance(void* instance);
void WAVR_CALL TermReaderInstance(void* instance);

Status WAVR_CALL CreateRegistrar(ReaderInstance* instance, void** object);
Status WAVR_CALL CreateFormatDescriptor(ReaderInstance* instance, void** object);
Status WAVR_CALL CreateWavReader(ReaderInstance* instance, void** object);
Status WAVR_CALL CreateSoundDataStream(ReaderInstance* instance, void** object);
Status WAVR_CALL CreateWavWriter(ReaderInstance* instance, void** object);
Status WAVR_CALL CreateSoundReceptor(ReaderInstance* instance, void** object);

}  // namespace wavread
