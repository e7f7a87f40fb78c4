// The consumer's program: loads the module copied beside it, reads the WAV file named
// first on the command line through IWavReader into a receptor that lends 4096-byte
// buffers, writes what arrived to the second file, and prints what the instance record
// says.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/ids.h"
#include "host/module_interfaces.h"
#include "host/sound_description.h"
#include "host/status.h"
#include "standin/receptors.h"
#include "standin/sources.h"
#include "standin/standin_host.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: wavread_consumer FILE.wav OUT\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 2;
  }
  standin::StandinHost host;
  std::string error;
  if (!host.load(standin::moduleBesideExecutable(), &error)) {
    std::fprintf(stderr, "cannot load the module: %s\n", error.c_str());
    return 3;
  }

  std::uint64_t delivered = 0;
  wavread::Status status = 0;
  wavread::SoundDescription sound{};
  {
    auto instance = host.createInstance();
    standin::Ref<wavread::IWavReader> reader;
    status = instance->get(wavread::kIWavReaderId, reader);
    if (status == wavread::kStatusOk) {
      auto source = standin::Ref<standin::FileSource>::adopt(new standin::FileSource(argv[1]));
      status = reader->SetSource(source.get());
    }
    if (status == wavread::kStatusOk) {
      auto receptor = standin::Ref<standin::SoundReceptor>::adopt(new standin::SoundReceptor(
          host, 4096, standin::ReceptorMode::SampleData, [&](const std::uint8_t* bytes, std::uint32_t count) {
            delivered += count;
            std::fwrite(bytes, 1, count, out);
          }));
      do {
        status = reader->ReadSound(receptor.get(), &wavread::kSoundReceptorKind);
      } while (status == wavread::kStatusContinue);
      // The host reads the record in its own block, at the offsets the public header gives.
      std::memcpy(&sound, instance->bytes() + offsetof(wavread::ReaderInstance, sound), sizeof sound);
    }
  }
  if (std::fclose(out) != 0) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 2;
  }
  if (status != wavread::kStatusOk) {
    std::fprintf(stderr, "reading failed with status 0x%08X\n", static_cast<unsigned>(status));
    return 1;
  }
  std::printf("rate %u channels %u bits %u data %u delivered %llu unload %08x\n",
              static_cast<unsigned>(sound.sampleRate), static_cast<unsigned>(sound.channelCount),
              static_cast<unsigned>(sound.bitsPerSample), static_cast<unsigned>(sound.dataLength),
              static_cast<unsigned long long>(delivered),
              static_cast<unsigned>(host.module().canUnloadNow()));
  return 0;
}
