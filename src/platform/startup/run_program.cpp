#include "startup/run_program.h"

#include <string>

#include "kernel/module.h"
#include "startup/command_line.h"

namespace platform {

int RunProgram(int argc, const char* const* argv, std::unique_ptr<Host> host, WinMainFunction winMain) {
  InstallHost(std::move(host));
  // The line lives until WinMain returns; the tail points into it, and WinMain
  // may write to it as it may on the platform.
  std::string commandLine = BuildCommandLine(argc, argv);
  char* tail = commandLine.data() + (CommandLineTail(commandLine.c_str()) - commandLine.c_str());
  // No STARTUPINFO here asks for a show state: the default one.
  return winMain(ProgramModule(), nullptr, tail, SW_SHOWDEFAULT);
}

}  // namespace platform
