// The class catalogue: the one class, its instance form and its six interfaces, and
// the walk over them through which every export answers.
#pragma once

#include <cstdint>

#include "module/framework/interface_object.h"
#include "host/exports.h"

namespace wavread {

inline constexpr std::uint32_t kClassVersion = 1;
inline constexpr std::uint32_t kInterfaceVersion = 1;
inline constexpr std::uint32_t kCatalogueInterfaceCount = 6;

// A visitor returns 0 to go on; any other value ends the walk and is its result.
using ClassVisitor = Status (*)(const Guid* classId, std::uint32_t classVersion,
                                std::uint32_t instanceSize, InitInstanceProc initProc,
                                TermInstanceProc termProc, void* context);
using InterfaceVisitor = Status (*)(const Guid* classId, std::uint32_t classVersion,
                                    const Guid* interfaceId, std::uint32_t interfaceVersion,
                                    InterfaceFactory factory, void* context);

// Visits the class (when `classVisitor` is given) and then its interfaces in catalogue
// order (when `interfaceVisitor` is given). A `classId` that is neither null nor the
// class's own visits nothing and returns 0.
Status WalkClassCatalogue(const Guid* classId, ClassVisitor classVisitor,
                          InterfaceVisitor interfaceVisitor, void* context);

}  // namespace wavread
