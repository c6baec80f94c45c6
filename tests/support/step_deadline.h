// A deadline for one step of a test that must end by itself (a close, a
// wait a signal is to end): should the step block, the test program says
// which step and ends failing, well before the runner's time-out would end
// it with no word of where it hung. Nothing can end the blocked call itself,
// so the program goes with it.
//
// A server the test started (a process group) is ended only once the
// program has: ended before, it would end the blocked call too, and the X
// host answers a server that goes by ending the program with 0, which would
// pass the test. So a small child waits for the program's end (its pipe
// closing) and then ends the group.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace saver_test {

class StepDeadline {
 public:
  // groupToEnd: the process group of a server to end after the program, or
  // 0 for none.
  StepDeadline(std::chrono::milliseconds limit, std::string step, pid_t groupToEnd = 0)
      : step_(std::move(step)), groupToEnd_(groupToEnd) {
    watch_ = std::thread([this, limit] {
      std::unique_lock lock(mutex_);
      if (ended_.wait_for(lock, limit, [this] { return done_; })) return;
      std::fprintf(stderr, "FAILED: %s did not end within %lld ms (it blocks); the test program ends here\n",
                   step_.c_str(), static_cast<long long>(limit.count()));
      std::fflush(stderr);
      if (groupToEnd_ > 0) EndGroupAfterThisProgram(groupToEnd_);
      std::_Exit(1);
    });
  }
  // The step ended in time.
  ~StepDeadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_one();
    watch_.join();
  }
  StepDeadline(const StepDeadline&) = delete;
  StepDeadline& operator=(const StepDeadline&) = delete;

 private:
  // Only calls a child of a threaded program may make, and none of the
  // program's output kept open (the runner reads it to its end).
  static void EndGroupAfterThisProgram(pid_t group) {
    int ends[2];
    if (pipe(ends) != 0) return;
    const pid_t child = fork();
    if (child == 0) {
      close(ends[1]);
      const int nothing = open("/dev/null", O_RDWR);
      for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(nothing, fd);
      char byte;
      while (read(ends[0], &byte, 1) < 0 && errno == EINTR) {
      }
      kill(-group, SIGKILL);
      _exit(0);
    }
    close(ends[0]);  // the write end closes as the program ends
  }

  std::string step_;
  pid_t groupToEnd_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread watch_;
};

}  // namespace saver_test
