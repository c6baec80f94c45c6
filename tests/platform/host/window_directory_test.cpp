#include "host/window_directory.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace platform::sdl {
namespace {

// Names of this test process only, so parallel runs and a running saver
// never meet these.
std::string TestPrefix() { return "quorvalin-test-" + std::to_string(getpid()); }

constexpr const char* kClass = "DirectXScreenSaverClass";
constexpr const char* kDesktop = ":7";

TEST(WindowDirectory, ClassIsListedForOthersFromAnnounceUntilWithdraw) {
  WindowDirectory saver(kDesktop, TestPrefix());
  WindowDirectory secondStart(kDesktop, TestPrefix());
  EXPECT_FALSE(secondStart.ListedElsewhere(kClass)) << "nothing announced yet";

  ASSERT_TRUE(saver.Announce(kClass));
  EXPECT_TRUE(secondStart.ListedElsewhere(kClass));
  EXPECT_FALSE(secondStart.ListedElsewhere("OtherClass"));
  EXPECT_FALSE(saver.ListedElsewhere(kClass)) << "its own listing is not elsewhere";

  saver.Withdraw(kClass);
  EXPECT_FALSE(secondStart.ListedElsewhere(kClass)) << "nothing stale after withdrawing";
  ASSERT_TRUE(secondStart.Announce(kClass)) << "the name is free to take again";
  EXPECT_TRUE(saver.ListedElsewhere(kClass));
}

TEST(WindowDirectory, AnnouncementsAreCountedAndEndWithTheDirectory) {
  WindowDirectory other(kDesktop, TestPrefix());
  {
    WindowDirectory saver(kDesktop, TestPrefix());
    ASSERT_TRUE(saver.Announce(kClass));
    ASSERT_TRUE(saver.Announce(kClass));
    saver.Withdraw(kClass);
    EXPECT_TRUE(other.ListedElsewhere(kClass)) << "one announcement is still standing";
    saver.Withdraw(kClass);
    EXPECT_FALSE(other.ListedElsewhere(kClass));
    saver.Withdraw(kClass);  // one too many: harmless
    ASSERT_TRUE(saver.Announce(kClass));
  }
  EXPECT_FALSE(other.ListedElsewhere(kClass)) << "destroying the directory withdraws everything";
}

TEST(WindowDirectory, WindowsOnAnotherDesktopAreNotListed) {
  WindowDirectory saver(":1", TestPrefix());
  WindowDirectory otherDesktop(":2", TestPrefix());
  WindowDirectory sameDesktop(":1", TestPrefix());
  ASSERT_TRUE(saver.Announce(kClass));
  EXPECT_FALSE(otherDesktop.ListedElsewhere(kClass));
  EXPECT_TRUE(otherDesktop.Announce(kClass)) << "a saver of its own may run there";
  EXPECT_TRUE(sameDesktop.ListedElsewhere(kClass));
}

TEST(WindowDirectory, DesktopIsTheDisplayWithoutItsScreen) {
  struct Case {
    const char* label;
    const char* x;
    const char* wayland;
    const char* desktop;
  } const cases[] = {
      {"local display", ":1", nullptr, ":1"},
      {"screen number dropped", ":1.0", nullptr, ":1"},
      {"host name kept", "localhost:10.0", nullptr, "localhost:10"},
      {"a dot in the host name is no screen", "box.example:3", nullptr, "box.example:3"},
      {"X wins over Wayland", ":0", "wayland-0", ":0"},
      {"Wayland alone", nullptr, "wayland-0", "wayland:wayland-0"},
      {"empty DISPLAY", "", "wayland-1", "wayland:wayland-1"},
      {"neither", nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(WindowDirectory::DesktopOf(c.x, c.wayland), c.desktop);
  }
}

TEST(WindowDirectory, NameHeldByAnotherProcessCannotBeAnnouncedTwice) {
  WindowDirectory first(kDesktop, TestPrefix());
  WindowDirectory second(kDesktop, TestPrefix());
  ASSERT_TRUE(first.Announce(kClass));
  EXPECT_FALSE(second.Announce(kClass));
  EXPECT_TRUE(second.ListedElsewhere(kClass));
}

// A process that announces the class (or, run as another user, squats its
// name), tells the parent, and waits to be killed.
pid_t StartAnnouncer(const std::string& prefix, int& readyFd, uid_t asUser = static_cast<uid_t>(-1)) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    if (asUser != static_cast<uid_t>(-1)) {
      // Another user's process squats the name our user would take.
      const std::string name = WindowDirectory::SocketName(prefix, geteuid(), kDesktop, kClass);
      if (setuid(asUser) != 0) _exit(2);
      const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path + 1, name.data(), name.size());
      if (bind(listener, reinterpret_cast<sockaddr*>(&address),
               static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) != 0 ||
          listen(listener, 16) != 0)
        _exit(3);
    } else {
      static WindowDirectory directory(kDesktop, prefix);
      if (!directory.Announce(kClass)) _exit(4);
    }
    const char byte = 1;
    if (write(ready[1], &byte, 1) != 1) _exit(5);
    for (;;) pause();
  }
  close(ready[1]);
  readyFd = ready[0];
  return child;
}

bool WaitReady(int fd) {
  char byte = 0;
  const bool ok = read(fd, &byte, 1) == 1;
  close(fd);
  return ok;
}

TEST(WindowDirectory, KilledProcessLeavesNothingBehind) {
  const std::string prefix = TestPrefix();
  int ready = -1;
  const pid_t announcer = StartAnnouncer(prefix, ready);
  ASSERT_GT(announcer, 0);
  ASSERT_TRUE(WaitReady(ready));

  WindowDirectory later(kDesktop, prefix);
  EXPECT_TRUE(later.ListedElsewhere(kClass));
  kill(announcer, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(announcer, &status, 0), announcer);
  EXPECT_FALSE(later.ListedElsewhere(kClass)) << "a killed process must not block later starts";
  EXPECT_TRUE(later.Announce(kClass));
}

TEST(WindowDirectory, AnotherUsersSocketUnderOurNameDoesNotCount) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  const std::string prefix = TestPrefix();
  int ready = -1;
  const pid_t squatter = StartAnnouncer(prefix, ready, /*asUser=*/65534);
  ASSERT_GT(squatter, 0);
  ASSERT_TRUE(WaitReady(ready));

  WindowDirectory ours(kDesktop, prefix);
  EXPECT_FALSE(ours.ListedElsewhere(kClass)) << "someone else's socket must not stop our saver";
  kill(squatter, SIGKILL);
  waitpid(squatter, nullptr, 0);
}

TEST(WindowDirectory, DrainingAcceptsWaitingLookups) {
  WindowDirectory saver(kDesktop, TestPrefix());
  WindowDirectory lookups(kDesktop, TestPrefix());
  ASSERT_TRUE(saver.Announce(kClass));
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(lookups.ListedElsewhere(kClass));
  ASSERT_EQ(saver.ListeningSockets().size(), 1u);
  pollfd listener{saver.ListeningSockets()[0], POLLIN, 0};
  EXPECT_EQ(poll(&listener, 1, 0), 1) << "lookups wait in the backlog";
  saver.DrainLookups();
  listener.revents = 0;
  EXPECT_EQ(poll(&listener, 1, 0), 0) << "nothing waits after draining";
  EXPECT_TRUE(lookups.ListedElsewhere(kClass));
}

TEST(WindowDirectory, ListeningSocketsAreNotInheritedByPrograms) {
  WindowDirectory saver(kDesktop, TestPrefix());
  ASSERT_TRUE(saver.Announce(kClass));
  for (int socket : saver.ListeningSockets()) EXPECT_TRUE(fcntl(socket, F_GETFD) & FD_CLOEXEC);
}

TEST(WindowDirectory, SocketNamesFitAnAddressAndKeepLongClassesApart) {
  EXPECT_EQ(WindowDirectory::SocketName("quorvalin-window", 1000, ":0", kClass),
            "quorvalin-window/1000/:0/DirectXScreenSaverClass");
  const std::string longA(300, 'a');
  const std::string longB = longA + "b";
  const std::string nameA = WindowDirectory::SocketName("p", 1000, ":0", longA);
  const std::string nameB = WindowDirectory::SocketName("p", 1000, ":0", longB);
  EXPECT_LE(nameA.size(), sizeof(sockaddr_un{}.sun_path) - 1);
  EXPECT_NE(nameA, nameB);

  WindowDirectory first(kDesktop, TestPrefix());
  WindowDirectory second(kDesktop, TestPrefix());
  ASSERT_TRUE(first.Announce(longA));
  EXPECT_TRUE(second.ListedElsewhere(longA));
  EXPECT_FALSE(second.ListedElsewhere(longB));
}

}  // namespace
}  // namespace platform::sdl
