// The receptor kind check of ReadSound.
#include "check/receptor_kind.h"

#include "host/ids.h"

namespace wavread_check {
namespace {

using namespace wavread;

// Asks a receptor through QueryInterface whether it matches the kind passed with it. Only a
// refusal of that kind together with an acceptance of the other one is a breach, which is reported
// and answered with false.
bool answers(IReceptor* receptor, const Guid& id) {
  void* object = nullptr;
  const Status status = receptor->QueryInterface(&id, &object);
  if (status != kStatusOk || object == nullptr) return false;
  // The answer came with a reference, given back at once so that asking leaves the receptor's
  // count as it was.
  static_cast<IComponent*>(object)->Release();
  return true;
}

}  // namespace

bool receptorAnswersTo(HostCall& call, IReceptor* receptor, const Guid& kind) {
  const bool sound = sameGuid(kind, kSoundReceptorKind);
  if (!sound && !sameGuid(kind, kStreamReceptorKind)) return true;  // not served: only negotiated with
  if (shownObject(receptor) != nullptr) return true;                 // the module's own receptor
  if (answers(receptor, kind)) return true;
  // A stream-only receptor passed as sound gets beyond this line.
  if (!answers(receptor, sound ? kStreamReceptorKind : kSoundReceptorKind)) return true;
  call.breach(Rule::ReceptorKind,
              call.call() + " with the kind " + guidText(kind) + " (" + (sound ? "sound" : "stream") +
                  " receptor) for a receptor that answers to the " + (sound ? "stream" : "sound") +
                  " receptor kind only",
              true);
  return false;
}

}  // namespace wavread_check
