// The SDL host on a real X server (a private Xvfb): the window as desktop
// tools see it, and waits for input that sleep on the X connection and wake
// for X input, for close signals and for the window directory's lookups.
#include "host/sdl/sdl_host.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// For sanitizer builds: D-Bus, which SDL uses, keeps its state for the
// process's life.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace platform {
namespace {

using Kind = InputEvent::Kind;

pid_t Spawn(const std::vector<std::string>& args, const posix_spawn_file_actions_t* actions = nullptr) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int RunTool(const std::vector<std::string>& args) {
  const pid_t pid = Spawn(args);
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

// One Xvfb for the whole suite; DISPLAY points at it.
class XServer : public ::testing::Environment {
 public:
  void SetUp() override {
    int ready[2];
    if (pipe(ready) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                  "-noreset"},
                 &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    std::string number;
    pollfd source{ready[0], POLLIN, 0};
    char c;
    while (pid_ > 0 && poll(&source, 1, 15'000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (number.empty()) return;
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
  }
  // SIGTERM, and SIGKILL after a short grace: a server that ignores the
  // first must not keep the test program waiting.
  void TearDown() override {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 200 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (kill(pid_, SIGKILL) == 0) waitpid(pid_, nullptr, 0);
  }
  static bool Available() { return !display_.empty(); }

 private:
  pid_t pid_ = -1;
  static inline std::string display_;
};

const auto* const kServer = ::testing::AddGlobalTestEnvironment(new XServer);

class SdlHostOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XServer::Available()) GTEST_SKIP() << "no Xvfb to run on";
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(SIGTERM, &byDefault, &savedTerm_);
    host = CreateSdlHost();
    HostWindowRequest request;
    request.title = "DirectX Quorvalin";
    request.className = "QuorvalinHostTestClass";
    request.width = host->DesktopWidth();
    request.height = host->DesktopHeight();
    window = host->OpenWindow(request);
    ASSERT_NE(window, 0u);
    host->ShowWindow(window, true);
    host->PaintWindow(window, 0);
    host->FocusWindow(window);
    Drain();
  }
  void TearDown() override {
    host.reset();
    sigaction(SIGTERM, &savedTerm_, nullptr);
  }

  std::vector<InputEvent> Drain() {
    std::vector<InputEvent> events;
    InputEvent event;
    while (host->PollInput(event)) events.push_back(event);
    return events;
  }

  // Waits for input with the given action running on another thread after a
  // moment, and returns what the wait brought.
  template <typename Action>
  std::vector<InputEvent> WaitWhile(Action action) {
    std::thread actor([action] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      action();
    });
    host->WaitForInput();
    actor.join();
    return Drain();
  }

  std::unique_ptr<Host> host;
  std::uint32_t window = 0;

 private:
  struct sigaction savedTerm_ {};
};

TEST_F(SdlHostOnX11, DesktopToolsFindTheWindowByClassAndTitle) {
  const std::string byClass = Output("xdotool search --class QuorvalinHostTestClass");
  ASSERT_FALSE(byClass.empty()) << "xdotool finds no window of the class";
  const std::string id = byClass.substr(0, byClass.find('\n'));
  EXPECT_EQ(Output("xdotool getwindowname " + id), "DirectX Quorvalin\n");
  EXPECT_NE(Output("xprop -id " + id + " WM_CLASS").find("\"QuorvalinHostTestClass\""), std::string::npos);
  const std::string geometry = Output("xwininfo -id " + id);
  EXPECT_NE(geometry.find("Width: 800"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Height: 600"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("IsViewable"), std::string::npos) << geometry;
}

// The id of the top-level window with this name, 0 while there is none.
// xwininfo reads UTF-8 names, as SDL's message box has.
unsigned long WindowNamed(const std::string& name) {
  const std::string tree = Output("xwininfo -root -children");
  const std::size_t at = tree.find("\"" + name + "\"");
  if (at == std::string::npos) return 0;
  const std::size_t start = tree.rfind("0x", at);
  return start == std::string::npos ? 0 : std::stoul(tree.substr(start, at - start), nullptr, 16);
}

TEST_F(SdlHostOnX11, OwnedMessageBoxAnswersOkAndTakesNoActivationAway) {
  std::string transientFor;
  std::thread user([&transientFor] {
    unsigned long box = 0;
    for (int i = 0; i < 500 && box == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      box = WindowNamed("Host test box");
    }
    if (box == 0) return;
    transientFor = Output("xprop -id " + std::to_string(box) + " WM_TRANSIENT_FOR");
    // As a window manager would, the box gets the focus; then it is answered.
    RunTool({"xdotool", "windowfocus", "--sync", std::to_string(box)});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    RunTool({"xdotool", "key", "--window", std::to_string(box), "Return"});
  });
  const int answer = host->ShowMessageBox(window, "A line\nand another", "Host test box", MB_ICONHAND);
  user.join();
  EXPECT_EQ(answer, IDOK);
  EXPECT_NE(transientFor.find("window id"), std::string::npos) << "the box is not owned: " << transientFor;
  // Whatever focus changes the box brought arrive late as well.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  for (const InputEvent& event : Drain())
    EXPECT_NE(event.kind, Kind::FocusLost) << "our own box must not look like another application";
}

TEST_F(SdlHostOnX11, WaitWakesForAKeyOnTheXConnection) {
  const auto events = WaitWhile([] { RunTool({"xdotool", "key", "F10"}); });
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].kind, Kind::KeyDown);
  EXPECT_EQ(events[0].virtualKey, static_cast<UINT>(VK_F10));
  EXPECT_TRUE(events[0].systemKey);
}

TEST_F(SdlHostOnX11, WaitWakesForACloseSignal) {
  const pthread_t waiter = pthread_self();
  const auto events = WaitWhile([waiter] { pthread_kill(waiter, SIGTERM); });
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::CloseRequest);
  EXPECT_EQ(events[0].window, 0u);
}

TEST_F(SdlHostOnX11, ASignalFromOutsideTheProcessIsACloseRequestToo) {
  const auto events = WaitWhile([] { RunTool({"kill", "-TERM", std::to_string(getpid())}); });
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::CloseRequest);
}

TEST_F(SdlHostOnX11, WaitingForInputTakesNoProcessorTime) {
  // Nothing arrives for a while; then a key ends the wait.
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  std::thread actor([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    RunTool({"xdotool", "key", "a"});
  });
  host->WaitForInput();
  actor.join();
  const auto waited = std::chrono::steady_clock::now() - start;
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  const auto cpuMicros = [](const rusage& usage) {
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1'000'000LL + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
  };
  EXPECT_GE(waited, std::chrono::milliseconds(500)) << "the wait returned before anything came";
  // The whole process (xdotool's spawn included) used a small part of the
  // time it waited: the wait slept rather than looked again and again.
  EXPECT_LT(cpuMicros(after) - cpuMicros(before), 150'000);
}

}  // namespace
}  // namespace platform
