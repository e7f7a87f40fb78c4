// IRegistrar (Register not yet built: kErrNotSupported).
#include "framework/factories.h"
#include "host/module_interfaces.h"

namespace wavread {
namespace {

// Hands out, through CreateRegistrar, an object whose Register answers kErrNotSupported without
// touching the registry it is given, so the call leaves that registry as it was.
class Registrar final : public InterfaceObject<IRegistrar, Registrar> {
 public:
  explicit Registrar(ReaderInstance* instance) : InterfaceObject(instance) {}
  Status WAVR_CALL Register(IHostRegistry*, std::uint32_t) override { return kErrNotSupported; }
};

}  // namespace

Status WAVR_CALL CreateRegistrar(ReaderInstance* instance, void** object) {
  return Registrar::Create(instance, object);
}

}  // namespace wavread
