// The running program's module handle, the one module this layer knows.
#pragma once

#include <windows.h>

namespace platform {

// The handle that GetModuleHandleA(nullptr) returns and that the start-up
// passes to WinMain as hInstance. Never empty, the same for the whole
// process. The resource calls treat it (and an empty module) as the program's
// own resources.
HMODULE ProgramModule();

}  // namespace platform
