// IRegistrar: Register files the class's constant registry entries with the host,
// one dictionary per registered interface, and keeps nothing.
#include "module/framework/factories.h"
#include "host/ids.h"
#include "host/module_interfaces.h"

namespace wavread {
namespace {

struct TextEntry {
  const char* key;
  const char* value;
};

// What the format descriptor's entry says about the files the class reads.
constexpr TextEntry kFormatEntries[] = {
    {"Name", "WAVE"},
    {"Format", "kQelCfFormat_WAV"},
    {"FileCreator", "????"},
    {"FileTypes", "WAVE"},
    {"MacScrapTypes", "WAVE"},
    {"FileExts", "*.wav"},
};

class Registrar final : public InterfaceObject<IRegistrar, Registrar> {
 public:
  explicit Registrar(ReaderInstance* instance) : InterfaceObject(instance) {}

  // Twelve host calls in a fixed order; the first that fails ends the call with its
  // status, and what was put before it stays put. The dictionaries are the
  // registry's: no reference is taken on them.
  Status WAVR_CALL Register(IHostRegistry* registry, std::uint32_t registryContext) override {
    IHostDictionary* dictionary = nullptr;

    WAVR_RETURN_IF_FAILED(registry->GetEntryDictionary(registryContext, &kWavReaderClassId,
                                                       &kIFormatDescriptorId, &dictionary));
    // Text values go with size 0: their terminating zero ends them.
    for (const TextEntry& entry : kFormatEntries)
      WAVR_RETURN_IF_FAILED(dictionary->Put(kEntryTypeText, entry.value, 0, entry.key));

    WAVR_RETURN_IF_FAILED(registry->GetEntryDictionary(registryContext, &kWavReaderClassId,
                                                       &kIWavReaderId, &dictionary));
    // The reader's two kinds, back to back, in the order its GetReceptorKind lists them.
    // A temporary block: the dictionary copies it before Put returns.
    const Guid understoodKinds[2] = {kSoundReceptorKind, kStreamReceptorKind};
    WAVR_RETURN_IF_FAILED(dictionary->Put(kEntryTypeBlock, understoodKinds, sizeof(understoodKinds),
                                          "UnderstoodReceptors"));

    WAVR_RETURN_IF_FAILED(registry->GetEntryDictionary(registryContext, &kWavReaderClassId,
                                                       &kIWavWriterId, &dictionary));
    WAVR_RETURN_IF_FAILED(dictionary->Put(kEntryTypeBlock, &kSoundReceptorKind,
                                          sizeof(kSoundReceptorKind), "ProvidedReceptors"));
    const std::uint8_t hasUserInterface = 1;
    WAVR_RETURN_IF_FAILED(dictionary->Put(kEntryTypeFlag, &hasUserInterface,
                                          sizeof(hasUserInterface), "HasUI"));
    return kStatusOk;
  }
};

}  // namespace

Status WAVR_CALL CreateRegistrar(ReaderInstance* instance, void** object) {
  return Registrar::Create(instance, object);
}

}  // namespace wavread
