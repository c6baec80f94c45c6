// The checks the window directory makes of its lock folder and of the
// private folders it may sit in (window_directory.h), shared by the choice
// of the folder and by every use of it.
#pragma once

#include <string>

namespace platform::desktop {

// Opens the lock folder at path (making it first, with mode 0700, when
// create is set and it is missing) if it is the user's alone: a directory,
// no symbolic link, owned by the user, no access for anyone else. Its
// descriptor (close-on-exec), or -1.
int OpenLockFolder(const std::string& path, bool create);

// The path, with symbolic links resolved, of a private folder: an absolute
// path that leads to a directory owned by the user that no one else may
// write to. "" when it is none.
std::string ResolvedPrivateFolder(const char* path);

}  // namespace platform::desktop
