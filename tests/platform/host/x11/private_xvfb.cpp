#include "private_xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

namespace platform::x11::testing {
namespace {

// How long a server may take to say its display: generous, for a loaded
// machine; a deadline for liveness only.
constexpr int kStartMs = 15'000;
constexpr auto kGrace = std::chrono::seconds(2);

// The first failure to start, for every later fixture of the program.
std::string& EarlierFailure() {
  static std::string why;
  return why;
}

}  // namespace

void EndProcessGroup(pid_t leader) {
  if (leader <= 0) return;
  kill(-leader, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kGrace;
  // Watched without reaping, so that the group's number stays its own until
  // the last kill below.
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(leader), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == leader)
      break;
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The leader if it ignored SIGTERM, and whatever it left in its group.
  kill(-leader, SIGKILL);
  waitpid(leader, nullptr, 0);
}

PrivateXvfb::PrivateXvfb() : PrivateXvfb({"-screen", "0", "1024x768x24"}) {}

PrivateXvfb::PrivateXvfb(const std::vector<std::string>& screenArgs) {
  if (!EarlierFailure().empty()) {
    why_ = EarlierFailure();
    return;
  }
  int ready[2];
  if (pipe(ready) != 0) {
    why_ = EarlierFailure() = "no pipe for Xvfb's display number";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, ready[0]);
  // Its complaints about missing keyboard files and the like are no test's
  // business.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Nor does it hold the test program's output open: a runner reading it
  // would wait for a server left behind by a program that ended early.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // A process group of its own, so that it ends with whatever it started.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(ready[1])};
  args.insert(args.end(), screenArgs.begin(), screenArgs.end());
  args.insert(args.end(), {"-nolisten", "tcp", "-noreset"});
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  if (posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(ready[1]);
  std::string number;
  pollfd source{ready[0], POLLIN, 0};
  char c = 0;
  int polled = 0;
  while (pid_ > 0 && (polled = poll(&source, 1, kStartMs)) == 1 && read(ready[0], &c, 1) == 1 && c != '\n')
    number += c;
  close(ready[0]);
  if (!number.empty()) {
    name_ = ":" + number;
    return;
  }
  if (pid_ <= 0) {
    why_ = "no Xvfb on PATH";
  } else if (polled == 0) {
    why_ = "Xvfb said no display within " + std::to_string(kStartMs / 1000) + " s";
  } else {
    why_ = "Xvfb ended without a display";
  }
  EarlierFailure() = why_;
  EndProcessGroup(pid_);
  pid_ = -1;
}

PrivateXvfb::~PrivateXvfb() {
  if (pid_ > 0) EndProcessGroup(pid_);
}

}  // namespace platform::x11::testing
