// FindResourceA, LoadResource, LockResource and SizeofResource over the
// program module's resource table. Only the program module has resources.
#include "kernel/module.h"
#include "kernel/resources_table.h"

namespace {
bool IsProgramModule(HMODULE module) { return !module || module == platform::ProgramModule(); }
}  // namespace

HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
  if (!IsProgramModule(hModule)) return nullptr;
  const auto* entry = platform::resources::FindProgramResource(lpType, lpName);
  return entry ? reinterpret_cast<HRSRC>(const_cast<platform::resources::ResourceEntry*>(entry)) : nullptr;
}

// As on the platform, the loaded handle is the address of the bytes.
HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
  if (!IsProgramModule(hModule) || !platform::resources::IsResourceEntry(hResInfo)) return nullptr;
  const auto* entry = reinterpret_cast<const platform::resources::ResourceEntry*>(hResInfo);
  return const_cast<std::uint8_t*>(entry->bytes.data());
}

LPVOID WINAPI LockResource(HGLOBAL hResData) {
  return platform::resources::IsResourceData(hResData) ? hResData : nullptr;
}

DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  if (!IsProgramModule(hModule) || !platform::resources::IsResourceEntry(hResInfo)) return 0;
  const auto* entry = reinterpret_cast<const platform::resources::ResourceEntry*>(hResInfo);
  return static_cast<DWORD>(entry->bytes.size());
}
