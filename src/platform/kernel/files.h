// The open files of _lopen, by HFILE.
#pragma once

namespace platform::files {
// Closes every file _lopen opened; their HFILEs stay invalid.
void CloseAllOpenFiles();
}  // namespace platform::files
