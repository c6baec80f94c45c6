// The listing of window classes kept by the X server, for users without a
// lock folder, on a private Xvfb: one client holds a class at a place, until
// it withdraws it or its connection goes; of many clients announcing at once
// exactly one gets it.
#include <gtest/gtest.h>

#include "host/x11/x11_selection_directory.h"
#include "private_xvfb.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform::x11::testing {
namespace {

constexpr const char* kClass = "DirectXScreenSaverClass";

class SelectionDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<PrivateXvfb>();
    if (xvfb_->Name().empty()) GTEST_SKIP() << "no Xvfb to run an X server with";
  }
  void TearDown() override {
    for (Display* display : displays_) XCloseDisplay(display);
  }
  Display* Connect() {
    Display* display = XOpenDisplay(xvfb_->Name().c_str());
    EXPECT_NE(display, nullptr);
    if (display != nullptr) displays_.push_back(display);
    return display;
  }
  void Disconnect(Display* display) {
    std::erase(displays_, display);
    XCloseDisplay(display);
  }

  std::unique_ptr<PrivateXvfb> xvfb_;
  std::vector<Display*> displays_;
};

TEST_F(SelectionDirectoryTest, OneClientHoldsAClassAtAPlaceUntilItWithdrawsIt) {
  Display* one = Connect();
  Display* other = Connect();
  ASSERT_TRUE(one != nullptr && other != nullptr);
  SelectionDirectory first(one, "screen 0");
  SelectionDirectory second(other, "screen 0");
  SelectionDirectory preview(other, "screen 0 window 77");

  EXPECT_FALSE(second.ListedElsewhere(kClass));
  ASSERT_TRUE(first.Announce(kClass));
  EXPECT_FALSE(first.ListedElsewhere(kClass)) << "its own listing is not another's";
  EXPECT_TRUE(second.ListedElsewhere(kClass));
  EXPECT_FALSE(second.Announce(kClass));
  EXPECT_FALSE(second.ListedElsewhere("AnotherClass"));
  EXPECT_TRUE(preview.Announce(kClass)) << "another place is another listing";

  ASSERT_TRUE(first.Announce(kClass));  // counted
  first.Withdraw(kClass);
  EXPECT_TRUE(second.ListedElsewhere(kClass)) << "still announced once";
  first.Withdraw(kClass);
  EXPECT_FALSE(second.ListedElsewhere(kClass));
  EXPECT_TRUE(second.Announce(kClass));
  EXPECT_TRUE(first.ListedElsewhere(kClass));
}

TEST_F(SelectionDirectoryTest, AClassGoesWithItsHolderKilled) {
  Display* other = Connect();
  ASSERT_NE(other, nullptr);
  SelectionDirectory later(other, "screen 0");
  int answer[2];
  ASSERT_EQ(pipe(answer), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    close(answer[0]);
    Display* display = XOpenDisplay(xvfb_->Name().c_str());
    if (display == nullptr) _exit(3);
    // Held until the kill: never withdrawn, its window never destroyed.
    SelectionDirectory held(display, "screen 0");
    const char said = held.Announce(kClass) ? 'y' : 'n';
    [[maybe_unused]] const ssize_t written = write(answer[1], &said, 1);
    pause();
    _exit(0);
  }
  close(answer[1]);
  char said = 0;
  pollfd source{answer[0], POLLIN, 0};
  const bool answered = poll(&source, 1, 10'000) == 1 && read(answer[0], &said, 1) == 1;
  close(answer[0]);
  const bool listed = later.ListedElsewhere(kClass);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  ASSERT_TRUE(answered && said == 'y') << "the holder took no class";
  EXPECT_TRUE(listed);
  // The server lets go once it has seen the connection close.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (later.ListedElsewhere(kClass) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(later.ListedElsewhere(kClass)) << "still held 10 s after its holder was killed";
  EXPECT_TRUE(later.Announce(kClass));
}

// Clients in processes of their own, let go together through a pipe; each
// says through another whether it got the class, and the one that did holds
// it until all have said.
TEST_F(SelectionDirectoryTest, OfClientsAnnouncingAtOnceExactlyOneGetsTheClass) {
  constexpr int kClients = 8;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    int gate[2];
    int answers[2];
    ASSERT_EQ(pipe(gate), 0);
    ASSERT_EQ(pipe(answers), 0);
    std::vector<pid_t> clients;
    for (int i = 0; i < kClients; ++i) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        close(gate[1]);
        close(answers[0]);
        Display* display = XOpenDisplay(xvfb_->Name().c_str());
        char answer = 'x';
        if (display != nullptr) {
          SelectionDirectory directory(display, "round " + std::to_string(round));
          XSync(display, False);
          char byte;
          [[maybe_unused]] const ssize_t opened = read(gate[0], &byte, 1);  // end of file: the gate opened
          answer = directory.Announce(kClass) ? 'y' : 'n';
          [[maybe_unused]] const ssize_t said = write(answers[1], &answer, 1);
          if (answer == 'y') pause();  // the parent ends it
        } else {
          [[maybe_unused]] const ssize_t said = write(answers[1], &answer, 1);
        }
        _exit(0);
      }
      clients.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);  // the gate opens
    close(answers[1]);
    std::string said;
    while (said.size() < kClients) {
      pollfd source{answers[0], POLLIN, 0};
      if (poll(&source, 1, 10'000) != 1) break;
      char got[kClients];
      const ssize_t n = read(answers[0], got, sizeof got);
      if (n <= 0) break;
      said.append(got, static_cast<std::size_t>(n));
    }
    close(answers[0]);
    for (pid_t pid : clients) kill(pid, SIGKILL);
    for (pid_t pid : clients) waitpid(pid, nullptr, 0);  // the server is a child too: only the clients
    ASSERT_EQ(said.size(), static_cast<std::size_t>(kClients)) << "answers within 10 s: " << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), 'y'), 1) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), 'n'), kClients - 1) << said;
  }
}

}  // namespace
}  // namespace platform::x11::testing
