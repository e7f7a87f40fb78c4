// IFormatDescriptor: an interface with the base operations only. The format's
// registry entry is filed under its id.
#include "module/framework/factories.h"
#include "host/module_interfaces.h"

namespace wavread {
namespace {

class FormatDescriptor final : public InterfaceObject<IFormatDescriptor, FormatDescriptor> {
 public:
  explicit FormatDescriptor(ReaderInstance* instance) : InterfaceObject(instance) {}
};

}  // namespace

Status WAVR_CALL CreateFormatDescriptor(ReaderInstance* instance, void** object) {
  return FormatDescriptor::Create(instance, object);
}

}  // namespace wavread
