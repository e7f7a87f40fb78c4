// One line that says what machine a run was measured on: the CPU model, the logical
// CPUs, the memory and the kernel.
#pragma once

#include <string>

namespace bench {

std::string describeMachine();

}  // namespace bench
