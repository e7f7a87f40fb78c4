// Whether a standard stream is a terminal: sound bytes and pictures never go to one,
// and the progress bar shows only on one.
#pragma once

#include <cstdio>

namespace wavhost {

bool isTerminal(std::FILE* stream);

}  // namespace wavhost
