#include "host/single_instance/window_directory_folder.h"

#include "host/single_instance/window_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace platform::desktop {
namespace {

constexpr const char* kSubfolder = "/quorvalin";
// How many names of the temporary series are tried: someone else may have
// made the first few, but a folder of the user's own comes soon after.
constexpr int kTemporaryNames = 16;

}  // namespace

int OpenLockFolder(const std::string& path, bool create) {
  if (path.empty() || path[0] != '/') return -1;
  if (create && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  // O_NOFOLLOW: a link at the name is refused, not followed; what is checked
  // is what was opened, whatever the name leads to later.
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
      (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    close(fd);
    return -1;
  }
  // Made under a umask that took the user's own rights: the folder is still
  // the user's alone, and needs them.
  if ((info.st_mode & S_IRWXU) != S_IRWXU && fchmod(fd, 0700) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string ResolvedPrivateFolder(const char* path) {
  if (path == nullptr || path[0] != '/') return "";
  char resolved[PATH_MAX];
  if (realpath(path, resolved) == nullptr) return "";
  const int fd = open(resolved, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return "";
  struct stat info {};
  const bool own = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
                   (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  close(fd);
  return own ? resolved : "";
}

std::string WindowDirectory::LockFolder(const char* runtimeDir, const char* home, const char* systemRuntime,
                                        const char* temporary) {
  const std::string uid = std::to_string(geteuid());
  auto usable = [](const std::string& folder) {
    const int fd = OpenLockFolder(folder, true);
    if (fd < 0) return false;
    close(fd);
    return true;
  };
  const std::string perUser = systemRuntime != nullptr ? std::string(systemRuntime) + "/" + uid : "";
  for (const char* runtime : {runtimeDir, perUser.c_str()}) {
    const std::string base = ResolvedPrivateFolder(runtime);
    if (!base.empty() && usable(base + kSubfolder)) return base + kSubfolder;
  }
  const std::string homeFolder = ResolvedPrivateFolder(home);
  if (!homeFolder.empty()) {
    const std::string cache = homeFolder + "/.cache";
    // Missing: made as the user's own. A read-only home cannot have one.
    mkdir(cache.c_str(), 0700);
    const std::string base = ResolvedPrivateFolder(cache.c_str());
    if (!base.empty() && usable(base + kSubfolder)) return base + kSubfolder;
  }
  if (temporary == nullptr || temporary[0] != '/') return "";
  for (int i = 0; i < kTemporaryNames; ++i) {
    std::string folder = std::string(temporary) + "/quorvalin-" + uid;
    if (i > 0) folder += "-" + std::to_string(i);
    if (usable(folder)) return folder;
  }
  return "";
}

}  // namespace platform::desktop
