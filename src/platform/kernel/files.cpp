// _lopen, _lread, _lclose: sequential reading of whole files.
#include "kernel/files.h"

#include "kernel/files_source.h"

#include <windows.h>

#include <map>

namespace {

struct OpenFiles {
  int nextHandle = 1;
  std::map<HFILE, std::unique_ptr<platform::files::ReadableFile>> files;
};

OpenFiles& Open() {
  static OpenFiles open;
  return open;
}

// Handles count up and are not reused while the count lasts; after that a
// free one is taken, so a handle never names two open files.
HFILE NewHandle() {
  OpenFiles& open = Open();
  for (;;) {
    const HFILE handle = open.nextHandle;
    open.nextHandle = open.nextHandle == 0x7FFFFFFF ? 1 : open.nextHandle + 1;
    if (!open.files.contains(handle)) return handle;
  }
}

constexpr int kAccessMask = 0x3;

}  // namespace

HFILE WINAPI _lopen(LPCSTR lpPathName, int iReadWrite) {
  if ((iReadWrite & kAccessMask) != OF_READ) return HFILE_ERROR;
  auto file = platform::files::OpenForReading(lpPathName);
  if (!file) return HFILE_ERROR;
  const HFILE handle = NewHandle();
  Open().files.emplace(handle, std::move(file));
  return handle;
}

UINT WINAPI _lread(HFILE hFile, LPVOID lpBuffer, UINT uBytes) {
  const auto found = Open().files.find(hFile);
  if (found == Open().files.end() || (!lpBuffer && uBytes > 0)) return static_cast<UINT>(HFILE_ERROR);
  if (uBytes == 0) return 0;
  const auto got = found->second->Read(lpBuffer, uBytes);
  return got ? static_cast<UINT>(*got) : static_cast<UINT>(HFILE_ERROR);
}

HFILE WINAPI _lclose(HFILE hFile) {
  return Open().files.erase(hFile) ? 0 : HFILE_ERROR;
}

namespace platform::files {
void CloseAllOpenFiles() { Open().files.clear(); }
}  // namespace platform::files
