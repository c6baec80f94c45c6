#include "private_xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace platform::x11::testing {

PrivateXvfb::PrivateXvfb() : PrivateXvfb({"-screen", "0", "1024x768x24"}) {}

PrivateXvfb::PrivateXvfb(const std::vector<std::string>& screenArgs) {
  int ready[2];
  if (pipe(ready) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, ready[0]);
  // Its complaints about missing keyboard files and the like are no test's
  // business.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(ready[1])};
  args.insert(args.end(), screenArgs.begin(), screenArgs.end());
  args.insert(args.end(), {"-nolisten", "tcp", "-noreset"});
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(ready[1]);
  std::string number;
  pollfd source{ready[0], POLLIN, 0};
  char c = 0;
  while (pid_ > 0 && poll(&source, 1, 15'000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  close(ready[0]);
  if (!number.empty()) name_ = ":" + number;
}

PrivateXvfb::~PrivateXvfb() {
  if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace platform::x11::testing
