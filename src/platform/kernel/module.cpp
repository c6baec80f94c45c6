#include "kernel/module.h"

namespace platform {

HMODULE ProgramModule() {
  // The handle only has to be a stable, non-empty identity; nothing reads
  // through it.
  static HINSTANCE__ programModule{};
  return &programModule;
}

}  // namespace platform

// Only the running program is a module here: any other name finds none.
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  return lpModuleName == nullptr ? platform::ProgramModule() : nullptr;
}
