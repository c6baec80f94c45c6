// Stands in for the saver where another program (XScreenSaver, xsecurelock)
// starts it and so is the one told how it ended:
//
//   saver_witness LOG PROGRAM [ARGUMENT...]
//
// Runs PROGRAM with the arguments and the environment it was given, passes
// on the signals that end a saver (SIGTERM, SIGINT, SIGHUP), and appends to
// LOG one line when the program starts and one when it ends:
//
//   start PID XSCREENSAVER_WINDOW=VALUE ARGUMENT...
//   end PID exit CODE        (or: end PID signal NUMBER)
//
// The program's standard error goes to LOG.PID.err. The witness ends as the
// program did (the same code, or the same signal's code).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

volatile sig_atomic_t child = 0;

void PassOn(int signum) {
  if (child > 0) kill(child, signum);
}

void Append(const char* log, const std::string& line) {
  FILE* file = std::fopen(log, "a");
  if (file == nullptr) return;
  std::fputs(line.c_str(), file);
  std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s LOG PROGRAM [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  const char* log = argv[1];
  // Blocked until the child's pid is known, so none is lost in between.
  sigset_t ending;
  sigemptyset(&ending);
  for (int signum : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, signum);
  sigprocmask(SIG_BLOCK, &ending, nullptr);
  struct sigaction action{};
  action.sa_handler = PassOn;
  sigemptyset(&action.sa_mask);
  for (int signum : {SIGTERM, SIGINT, SIGHUP}) sigaction(signum, &action, nullptr);

  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    for (int signum : {SIGTERM, SIGINT, SIGHUP}) signal(signum, SIG_DFL);
    sigprocmask(SIG_UNBLOCK, &ending, nullptr);
    const std::string err = std::string(log) + "." + std::to_string(getpid()) + ".err";
    const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) dup2(fd, 2);
    execv(argv[2], argv + 2);
    std::perror("saver_witness: exec");
    _exit(127);
  }
  child = pid;
  const char* window = std::getenv("XSCREENSAVER_WINDOW");
  std::string line = "start " + std::to_string(pid) + " XSCREENSAVER_WINDOW=" + (window != nullptr ? window : "");
  for (int i = 3; i < argc; ++i) line += std::string(" ") + argv[i];
  Append(log, line + "\n");
  sigprocmask(SIG_UNBLOCK, &ending, nullptr);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  if (WIFEXITED(status)) {
    Append(log, "end " + std::to_string(pid) + " exit " + std::to_string(WEXITSTATUS(status)) + "\n");
    return WEXITSTATUS(status);
  }
  Append(log, "end " + std::to_string(pid) + " signal " + std::to_string(WTERMSIG(status)) + "\n");
  return 128 + WTERMSIG(status);
}
