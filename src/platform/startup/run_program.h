// The platform's start-up for WinMain, apart from main() so that tests can
// run it with a host and an entry of their own.
#pragma once

#include <windows.h>

#include <memory>

#include "host/host.h"

namespace platform {

using WinMainFunction = int(WINAPI*)(HINSTANCE, HINSTANCE, LPSTR, int);

// Installs the host, rebuilds the command line from argv, and calls
// winMain(ProgramModule(), nullptr, tail, SW_SHOWDEFAULT). Returns its
// result, the process's exit code.
int RunProgram(int argc, const char* const* argv, std::unique_ptr<Host> host, WinMainFunction winMain);

}  // namespace platform
