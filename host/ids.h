// Every GUID of the binary interface, in registry form.
#pragma once

#include "host/guid.h"

namespace wavread {

// The module's one class and the ids its catalogue lists.
inline constexpr Guid kWavReaderClassId = guidFromRegistryForm("{677F0AE0-9621-11CF-B738-00AA00427621}");
// The component-object model's class-factory id, which the class's own catalogue entry carries.
inline constexpr Guid kClassEntryInterfaceId = guidFromRegistryForm("{00000001-0000-0000-C000-000000000046}");

inline constexpr Guid kIRegistrarId = guidFromRegistryForm("{AC3E7803-0002-8FE5-0000-080007160DC3}");
inline constexpr Guid kIFormatDescriptorId = guidFromRegistryForm("{0FA45856-33C1-11CF-B96E-080007160DC3}");
inline constexpr Guid kIWavReaderId = guidFromRegistryForm("{573C95EA-8C6B-11CF-8B95-080007160DC3}");
inline constexpr Guid kISoundDataStreamId = guidFromRegistryForm("{0D28C354-1AD0-11D0-A429-000502E85810}");
inline constexpr Guid kIWavWriterId = guidFromRegistryForm("{B8B0D2C4-7356-11CF-895C-080007160DC3}");
inline constexpr Guid kISoundReceptorId = guidFromRegistryForm("{0D28C804-1AD0-11D0-A429-000502E85810}");

// Receptor kinds. The sound receptor kind is also the id of ISoundReceptor.
inline constexpr Guid kSoundReceptorKind = kISoundReceptorId;
inline constexpr Guid kStreamReceptorKind = guidFromRegistryForm("{0D28AD06-1AD0-11D0-A429-000502E85810}");

// The host class that supplies the services, and the services' interface ids.
inline constexpr Guid kHostServicesClassId = guidFromRegistryForm("{F3C0E046-33C0-11CF-B96E-080007160DC3}");
inline constexpr Guid kIHostStreamServiceId = guidFromRegistryForm("{2253DDA6-CA88-11CF-AD29-080007160DC3}");
inline constexpr Guid kIFormatIdServiceId = guidFromRegistryForm("{0DC991D2-CA88-11CF-AD29-080007160DC3}");
inline constexpr Guid kIHostAuxServiceId = guidFromRegistryForm("{45F459C4-4B54-11CF-9244-080007160DC3}");

// Transfer format and encoding ids of the receptor negotiation.
inline constexpr Guid kTransferProposalId = guidFromRegistryForm("{6A5293A2-0810-11D0-B28A-000502E85810}");
inline constexpr Guid kCompressedWaveId = guidFromRegistryForm("{879AB785-506F-11D0-8420-00AA00B4DAA4}");

}  // namespace wavread
