/*
 * Checks that a window class announced by one holder is seen by others on the same desktop, and
 * that it is free again once the holder withdraws, is destroyed or is killed. Most cases set up
 * two or more WindowDirectory objects in one process, each playing a separate start of the saver;
 * they share a folder and a scope string, and one announces while another looks. A forked child
 * stands in where a real process death matters. The last tests go through tables of inputs for the
 * static functions that choose the private folder and build the desktop keys of X11 and Wayland.
 */
#include "host/window_directory.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform::desktop {
namespace {

constexpr const char* kClass = "DirectXScreenSaverClass";
constexpr const char* kDesktop = "x11::7";

// A private folder of this test alone, so parallel runs and a running saver
// never meet these names.
class WindowDirectoryTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/quorvalin-directory-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  // Runs after the test body has returned, so the directories that are locals there are already
  // destroyed when their folder goes.
  void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
  std::string folder_;
};

TEST_F(WindowDirectoryTest, ClassIsListedForOthersFromAnnounceUntilWithdraw) {
  WindowDirectory saver(folder_, kDesktop);
  WindowDirectory secondStart(folder_, kDesktop);
  EXPECT_FALSE(secondStart.ListedElsewhere(kClass)) << "nothing announced yet";

  ASSERT_TRUE(saver.Announce(kClass));
  EXPECT_TRUE(secondStart.ListedElsewhere(kClass));
  EXPECT_TRUE(secondStart.ListedElsewhere(kClass)) << "a lookup takes nothing";
  EXPECT_FALSE(secondStart.ListedElsewhere("OtherClass"));
  // Both objects live in the same process, so "elsewhere" has to be told by object; a check by
  // process id alone would not tell the two apart.
  EXPECT_FALSE(saver.ListedElsewhere(kClass)) << "its own listing is not elsewhere";

  saver.Withdraw(kClass);
  EXPECT_FALSE(secondStart.ListedElsewhere(kClass)) << "nothing stale after withdrawing";
  ASSERT_TRUE(secondStart.Announce(kClass)) << "the name is free to take again";
  EXPECT_TRUE(saver.ListedElsewhere(kClass));
}

TEST_F(WindowDirectoryTest, OnlyOneOfTwoAnnouncementsOfAClassIsTaken) {
  WindowDirectory first(folder_, kDesktop);
  WindowDirectory second(folder_, kDesktop);
  ASSERT_TRUE(first.Announce(kClass));
  EXPECT_FALSE(second.Announce(kClass));
  EXPECT_TRUE(second.ListedElsewhere(kClass));
  // The failed Announce above gave this object no share in the listing, so its Withdraw must leave
  // the first one's standing.
  second.Withdraw(kClass);  // it holds nothing to give back
  EXPECT_TRUE(second.ListedElsewhere(kClass));
}

TEST_F(WindowDirectoryTest, AnnouncementsAreCountedAndEndWithTheDirectory) {
  // Declared outside the block so that it outlives the saver and can look once more after the
  // saver's destructor has run.
  WindowDirectory other(folder_, kDesktop);
  {
    WindowDirectory saver(folder_, kDesktop);
    ASSERT_TRUE(saver.Announce(kClass));
    ASSERT_TRUE(saver.Announce(kClass));
    saver.Withdraw(kClass);
    EXPECT_TRUE(other.ListedElsewhere(kClass)) << "one announcement is still standing";
    saver.Withdraw(kClass);
    EXPECT_FALSE(other.ListedElsewhere(kClass));
    // The count goes 1, 2, 1, 0 and has to stay at 0 here. The announcement that follows is then a
    // first one again, and is left standing for the destructor to withdraw.
    saver.Withdraw(kClass);  // one too many: harmless
    ASSERT_TRUE(saver.Announce(kClass));
  }
  EXPECT_FALSE(other.ListedElsewhere(kClass)) << "destroying the directory withdraws everything";
}

TEST_F(WindowDirectoryTest, ScopesAreApart) {
  // A scope made from the desktop and a window id, so a saver drawing into a given window does not
  // compete with the one on the whole desktop.
  const std::string windowScope = WindowDirectory::WindowScope(kDesktop, 0x200007);
  WindowDirectory saver(folder_, kDesktop);
  WindowDirectory otherDesktop(folder_, "x11::8");
  WindowDirectory preview(folder_, windowScope);
  WindowDirectory secondPreview(folder_, windowScope);
  ASSERT_TRUE(saver.Announce(kClass));
  EXPECT_FALSE(otherDesktop.ListedElsewhere(kClass));
  EXPECT_TRUE(otherDesktop.Announce(kClass)) << "a saver of its own may run there";
  EXPECT_FALSE(preview.ListedElsewhere(kClass)) << "a saver in a given window beside the running one";
  ASSERT_TRUE(preview.Announce(kClass));
  EXPECT_TRUE(secondPreview.ListedElsewhere(kClass)) << "but one per given window";
}

TEST_F(WindowDirectoryTest, KilledProcessLeavesNothingBehind) {
  // The child writes its byte only after Announce has returned, so the parent's blocking read
  // makes sure the class is taken, or refused, before the parent looks.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t announcer = fork();
  if (announcer == 0) {
    static WindowDirectory directory(folder_, kDesktop);
    const char byte = directory.Announce(kClass) ? 1 : 0;
    if (write(ready[1], &byte, 1) != 1) _exit(5);
    // The child must not return from here, or it would carry on running the remaining tests as a
    // second copy of the test program.
    for (;;) pause();
  }
  ASSERT_GT(announcer, 0);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1);
  close(ready[0]);
  close(ready[1]);

  WindowDirectory later(folder_, kDesktop);
  EXPECT_TRUE(later.ListedElsewhere(kClass));
  EXPECT_FALSE(later.Announce(kClass));
  kill(announcer, SIGKILL);
  int status = 0;
  // SIGKILL leaves the child no chance to withdraw, so the listing can only end with the process
  // itself. Waiting for that end first keeps the next lookup from racing with it.
  ASSERT_EQ(waitpid(announcer, &status, 0), announcer);
  EXPECT_FALSE(later.ListedElsewhere(kClass)) << "a killed process must not block later starts";
  EXPECT_TRUE(later.Announce(kClass));
}

TEST_F(WindowDirectoryTest, WithoutAFolderNothingIsListedAndEveryStartRuns) {
  WindowDirectory first("", kDesktop);
  WindowDirectory second("", kDesktop);
  // With an empty folder there is nowhere to record a claim, so Announce succeeds for both and
  // neither sees the other.
  EXPECT_TRUE(first.Announce(kClass));
  EXPECT_TRUE(second.Announce(kClass));
  EXPECT_FALSE(second.ListedElsewhere(kClass));
}

TEST_F(WindowDirectoryTest, LockFilesAreNamedSafelyInTheirOwnFolder) {
  WindowDirectory directory(folder_, "wayland:/run/user/1000/wayland-0");
  const std::string path = directory.LockPath("A/../b c");
  // Scope and class are joined by '~'. In each, ':' becomes %3A, '/' becomes %2F and a space %20,
  // while dots and hyphens stay. The ".." is harmless to the path because no slash is left around
  // it, so the whole is one file name.
  EXPECT_EQ(path, folder_ + "/quorvalin/wayland%3A%2Frun%2Fuser%2F1000%2Fwayland-0~A%2F..%2Fb%20c");
  ASSERT_TRUE(directory.Announce("A/../b c"));
  struct stat info {};
  ASSERT_EQ(stat((folder_ + "/quorvalin").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(path.c_str(), &info), 0) << "the name stays inside the folder";
  EXPECT_EQ(info.st_mode & 0077, 0u);

  const std::string longScope(400, 'x');
  const std::string longPath = WindowDirectory(folder_, longScope).LockPath(kClass);
  // The part after the folder includes the 11 characters of "/quorvalin/", so the file name itself
  // is at most 228, below the 255 bytes Linux file systems commonly allow. The scope alone has
  // 400, so it must be shortened.
  EXPECT_LT(longPath.size() - folder_.size(), 240u);
  // The two scopes differ only in their 401st character, which plain cutting would lose.
  EXPECT_NE(longPath, WindowDirectory(folder_, longScope + "y").LockPath(kClass)) << "the hash keeps them apart";
}

TEST_F(WindowDirectoryTest, PrivateFolderMustBeTheUsersOwn) {
  const std::string good = folder_ + "/runtime";
  const std::string shared = folder_ + "/shared";
  const std::string link = folder_ + "/link";
  const std::string home = folder_ + "/home";
  ASSERT_EQ(mkdir(good.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  // mkdir's mode is reduced by the umask, so the write permission for others needs a chmod of its
  // own.
  ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
  ASSERT_EQ(symlink(good.c_str(), link.c_str()), 0);
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  const bool runUserExists = access(("/run/user/" + std::to_string(geteuid())).c_str(), F_OK) == 0;
  if (runUserExists) GTEST_SKIP() << "this user has a /run/user folder, which comes before the home folder";

  struct Case {
    const char* label;
    std::string runtime;
    std::string expected;
  } const cases[] = {
      {"the runtime folder", good, good},
      {"one that others may write to", shared, home + "/.cache"},
      {"a symbolic link", link, home + "/.cache"},
      {"a relative path", "runtime", home + "/.cache"},
      {"none set", "", home + "/.cache"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // An empty runtime in the table is passed as a null pointer, as getenv gives for an unset
    // variable.
    EXPECT_EQ(WindowDirectory::PrivateFolder(c.runtime.empty() ? nullptr : c.runtime.c_str(), home.c_str()),
              c.expected);
  }
  EXPECT_EQ(WindowDirectory::PrivateFolder(nullptr, shared.c_str()), "") << "nor a home others may write to";
}

// The name of this machine and each of its IPv4 addresses, as a display's
// host part would give them.
std::vector<std::string> ThisMachinesNames() {
  std::vector<std::string> names;
  char own[HOST_NAME_MAX + 1] = {};
  // The array starts zeroed and its last byte is held back from gethostname, so the name is
  // terminated even if it was cut short.
  if (gethostname(own, sizeof own - 1) == 0 && own[0] != '\0') names.push_back(own);
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) == 0) {
    for (const ifaddrs* i = interfaces; i != nullptr; i = i->ifa_next) {
      // getifaddrs also lists interfaces without an address, whose pointer is null, and those of
      // other families; the cast below holds only for AF_INET.
      if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
      names.push_back(text);
    }
    freeifaddrs(interfaces);
  }
  return names;
}

TEST(WindowDirectoryKeys, OneKeyPerXServerAndScreen) {
  struct Case {
    const char* label;
    const char* display;
    const char* key;
  } const cases[] = {
      {"local display is its screen 0", ":1", "x11::1.0"},
      {"screen 0 named", ":1.0", "x11::1.0"},
      {"another screen is another key", ":1.1", "x11::1.1"},
      {"unix: is the same local server", "unix:1", "x11::1.0"},
      {"unix: with a screen", "unix:1.2", "x11::1.2"},
      {"leading zeros", ":01.00", "x11::1.0"},
      {"localhost through TCP is this machine", "localhost:10.0", "x11::10.0"},
      {"in capitals too", "LocalHost:10", "x11::10.0"},
      {"the IPv4 loopback", "127.0.0.1:3", "x11::3.0"},
      {"anywhere in 127/8", "127.1.2.3:3.1", "x11::3.1"},
      {"the IPv6 loopback", "[::1]:3", "x11::3.0"},
      {"another host keeps its name", "box.example:3", "x11:box.example:3.0"},
      {"an address of no interface here", "192.0.2.7:3", "x11:192.0.2.7:3.0"},
      {"DECnet", "node::3", ""},
      {"no number", ":", ""},
      {"not a number", ":x", ""},
      {"not a screen number", ":1.x", ""},
      {"an empty screen number", ":1.", ""},
      {"no colon", "wayland-0", ""},
      {"empty", "", ""},
      {"unset", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A key is "x11:", the host, ':', the display number, '.' and the screen. A host that means
    // this machine is left out and a missing screen counts as 0, so "localhost:10" gives
    // "x11::10.0". Input that cannot be read as a display gives an empty key.
    EXPECT_EQ(WindowDirectory::X11DesktopKey(c.display), c.key);
  }
  // These names depend on the machine, so they cannot stand in the table; each has to lose its
  // host part just as localhost does.
  for (const std::string& name : ThisMachinesNames()) {
    SCOPED_TRACE("this machine as " + name);
    EXPECT_EQ(WindowDirectory::X11DesktopKey((name + ":7.1").c_str()), "x11::7.1");
  }
}

TEST(WindowDirectoryKeys, WaylandKeyIsTheSocketsFullPath) {
  char pattern[] = "/tmp/quorvalin-wayland-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string runtime = pattern;
  const std::string socketFile = runtime + "/wayland-5";
  // A plain file is enough, as only the path is examined and nothing connects. The link's target
  // is relative, so it resolves within the runtime folder.
  std::system(("touch '" + socketFile + "' && ln -s wayland-5 '" + runtime + "/alias'").c_str());
  struct Case {
    const char* label;
    const char* display;
    const char* runtimeDir;
    std::string key;
  } const cases[] = {
      {"a name in the runtime folder", "wayland-5", runtime.c_str(), "wayland:" + socketFile},
      {"the same socket by its full path", socketFile.c_str(), nullptr, "wayland:" + socketFile},
      {"a link to it", "alias", runtime.c_str(), "wayland:" + socketFile},
      {"unset means wayland-0", nullptr, "/nowhere", "wayland:/nowhere/wayland-0"},
      {"another runtime folder is another desktop", "wayland-5", "/nowhere", "wayland:/nowhere/wayland-5"},
      {"no runtime folder for a name", "wayland-5", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // "alias" is joined to the runtime folder and its link followed, which ends at the same key as
    // "wayland-5". The /nowhere rows show that a path need not exist to get a key.
    EXPECT_EQ(WindowDirectory::WaylandDesktopKey(c.display, c.runtimeDir), c.key);
  }
  // This test has no fixture to clean up after it, so it removes its folder itself.
  std::system(("rm -rf '" + runtime + "'").c_str());
}

}  // namespace
}  // namespace platform::desktop
