// The in-memory host: windows, input, boxes and frames kept as data, so every
// behaviour of the layer can be driven and read by tests without a display.
#pragma once

#include "host/host.h"

namespace platform {
std::unique_ptr<Host> CreateMemoryHost();
}  // namespace platform
