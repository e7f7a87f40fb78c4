// The catalogue's constant data and WalkClassCatalogue.
#include "module/framework/class_catalogue.h"

#include "module/framework/factories.h"
#include "host/ids.h"

namespace wavread {
namespace {

struct CatalogueInterface {
  const Guid* interfaceId;
  InterfaceFactory factory;
};

// The bound is fixed in the header: a row too few would leave a null id here, which the visitors
// dereference.
const CatalogueInterface kInterfaces[kCatalogueInterfaceCount] = {
    {&kIRegistrarId, CreateRegistrar},
    {&kIFormatDescriptorId, CreateFormatDescriptor},
    {&kIWavReaderId, CreateWavReader},
    {&kISoundDataStreamId, CreateSoundDataStream},
    {&kIWavWriterId, CreateWavWriter},
    {&kISoundReceptorId, CreateSoundReceptor},
};

}  // namespace

Status WalkClassCatalogue(const Guid* classId, ClassVisitor classVisitor,
                          InterfaceVisitor interfaceVisitor, void* context) {
  // A foreign id gives the same 0 as a full walk, so callers learn of a hit from the visitor's
  // nonzero answer or from what it left in `context`.
  if (classId != nullptr && !sameGuid(*classId, kWavReaderClassId)) return kStatusOk;
  if (classVisitor != nullptr) {
    WAVR_RETURN_IF_FAILED(classVisitor(&kWavReaderClassId, kClassVersion, kReaderInstanceSize,
                                       InitReaderInstance, TermReaderInstance, context));
  }
  if (interfaceVisitor == nullptr) return kStatusOk;
  // DllGetClassInfo walks twice, first to count and then to fill, so both walks must visit the
  // same entries: 1 class and 6 interfaces, 7 before the terminator.
  for (const CatalogueInterface& entry : kInterfaces) {
    WAVR_RETURN_IF_FAILED(interfaceVisitor(&kWavReaderClassId, kClassVersion, entry.interfaceId,
                                           kInterfaceVersion, entry.factory, context));
  }
  return kStatusOk;
}

}  // namespace wavread
