/*
 * Checks the directory that tells one start of a program whether another already holds a class on
 * the same desktop, and the choice of the folder its lock files live in. Announce takes a lock on
 * a file named after scope and class, ListedElsewhere looks for a lock held by some other
 * directory, and Withdraw, destruction or the end of the process gives it back. The tests play
 * several starts as several directories over one folder, and fork where a process must die or
 * race. Later tests lock, link or take the files and folders themselves, to see which of them are
 * believed. Where the folder cannot be relied on, the expected result is that every start runs.
 */
#include "host/single_instance/window_directory.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <new>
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
    // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
    // array. The folder it makes is open to its owner alone, which the directory demands before it
    // believes a lock. If this fails, the test body is skipped and the removal in TearDown gets an
    // empty name.
    char pattern[] = "/tmp/quorvalin-directory-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }
  std::string folder_;
};

TEST_F(WindowDirectoryTest, ClassIsListedForOthersFromAnnounceUntilWithdraw) {
  WindowDirectory saver(folder_, kDesktop);
  // Both directories live in one process and must still exclude each other. That works with locks
  // that belong to an open file; record locks that belong to the process would never conflict
  // here.
  WindowDirectory secondStart(folder_, kDesktop);
  EXPECT_FALSE(secondStart.ListedElsewhere(kClass)) << "nothing announced yet";

  ASSERT_TRUE(saver.Announce(kClass));
  EXPECT_TRUE(secondStart.ListedElsewhere(kClass));
  EXPECT_TRUE(secondStart.ListedElsewhere(kClass)) << "a lookup takes nothing";
  EXPECT_FALSE(secondStart.ListedElsewhere("OtherClass"));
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
  second.Withdraw(kClass);  // it holds nothing to give back
  EXPECT_TRUE(second.ListedElsewhere(kClass));
}

TEST_F(WindowDirectoryTest, AnnouncementsAreCountedAndEndWithTheDirectory) {
  WindowDirectory other(folder_, kDesktop);
  {
    WindowDirectory saver(folder_, kDesktop);
    ASSERT_TRUE(saver.Announce(kClass));
    // The count goes 1, 2, then 1 after the first Withdraw, so the class stays listed, and 0 after
    // the second. The surplus Withdraw must not take it below 0, or the Announce after it would
    // not list the class. That last announcement is left standing for the destructor to end.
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

TEST_F(WindowDirectoryTest, ScopesAreApart) {
  // The window number makes a scope of its own out of the desktop's, so a preview in that window
  // neither meets the saver on the whole desktop nor is met by it. Two directories with the same
  // desktop and window share the scope.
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
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t announcer = fork();
  if (announcer == 0) {
    // The child never returns into the test runner: it waits until it is killed. No destructor
    // runs, so the name can be freed by nothing but the system closing the dead process's files.
    static WindowDirectory directory(folder_, kDesktop);
    const char byte = directory.Announce(kClass) ? 1 : 0;
    // The byte tells the parent that Announce is done and how it went. Without it the parent's
    // lookup could come before the lock is taken.
    if (write(ready[1], &byte, 1) != 1) _exit(5);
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
  // SIGKILL takes effect at some later moment. Once waitpid has collected the child its files are
  // closed, so the lookup after this cannot meet a lock that is still on its way out.
  ASSERT_EQ(waitpid(announcer, &status, 0), announcer);
  EXPECT_FALSE(later.ListedElsewhere(kClass)) << "a killed process must not block later starts";
  EXPECT_TRUE(later.Announce(kClass));
}

TEST_F(WindowDirectoryTest, WithoutAFolderNothingIsListedAndEveryStartRuns) {
  // An empty folder name means there is no place for locks. Both announcements then succeed, as it
  // is better to run twice than never to start.
  WindowDirectory first("", kDesktop);
  WindowDirectory second("", kDesktop);
  EXPECT_TRUE(first.Announce(kClass));
  EXPECT_TRUE(second.Announce(kClass));
  EXPECT_FALSE(second.ListedElsewhere(kClass));
}

TEST_F(WindowDirectoryTest, LockFilesAreNamedSafelyInTheirOwnFolder) {
  WindowDirectory directory(folder_, "wayland:/run/user/1000/wayland-0");
  const std::string path = directory.LockPath("A/../b c");
  // Scope and class are joined by "~", and colon, slash and space become %3A, %2F and %20. The two
  // dots may stay: without a slash beside them they cannot climb out of the folder.
  EXPECT_EQ(path, folder_ + "/wayland%3A%2Frun%2Fuser%2F1000%2Fwayland-0~A%2F..%2Fb%20c");
  ASSERT_TRUE(directory.Announce("A/../b c"));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0) << "the name stays inside the folder";
  // The mask 0077 picks the permissions of group and others, all of which must be off.
  EXPECT_EQ(info.st_mode & 0077, 0u);

  // 400 characters are more than common file systems allow in one name, so the path must be
  // shortened. The size compared below is that of the file name and its slash. The second scope
  // differs in nothing but one more character at its end, which plain cutting would lose.
  const std::string longScope(400, 'x');
  const std::string longPath = WindowDirectory(folder_, longScope).LockPath(kClass);
  EXPECT_LT(longPath.size() - folder_.size(), 240u);
  EXPECT_NE(longPath, WindowDirectory(folder_, longScope + "y").LockPath(kClass)) << "the hash keeps them apart";
}

// The other user of these tests: the unprivileged "nobody".
constexpr uid_t kOtherUser = 65534;

// lchown changes a link itself rather than what it points to. Giving a file away needs privileges,
// so callers first check for them. The same number serves as user and group.
bool Owns(const std::string& path, uid_t user) { return lchown(path.c_str(), user, user) == 0; }

// Someone else's open-file lock on a file, as an announcement takes it (on
// its first byte).
int HoldLockFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  // The zeroed structure matters: locks that belong to an open file require l_pid to be 0. The
  // request does not wait, so a lock held by someone else gives -1 at once. On success the caller
  // owns the descriptor, and closing it frees the lock.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_len = 1;
  if (fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A lock folder that is not the user's alone is believed by neither the
// announcement nor the lookup: whatever is held in it stops no start.
TEST_F(WindowDirectoryTest, AFolderNotTheUsersAloneIsBelievedByNoOne) {
  const bool privileged = geteuid() == 0;
  struct Case {
    const char* label;
    std::string folder;
    bool needsPrivileges;
    void (*make)(const std::string& folder, const std::string& base);
  } const cases[] = {
      {"owned by another user", folder_ + "/others", true,
       [](const std::string& f, const std::string&) {
         // chmod follows mkdir because the process's umask takes bits away from mkdir's mode: with
         // a umask of 022, 0777 would become 0755. The cases below that need group or other
         // permissions do the same.
         mkdir(f.c_str(), 0777), chmod(f.c_str(), 0777), Owns(f, kOtherUser);
       }},
      {"writable by its group", folder_ + "/group", false,
       [](const std::string& f, const std::string&) { mkdir(f.c_str(), 0700), chmod(f.c_str(), 0770); }},
      {"readable by others", folder_ + "/readable", false,
       [](const std::string& f, const std::string&) { mkdir(f.c_str(), 0700), chmod(f.c_str(), 0755); }},
      {"a symbolic link to a folder of the user's", folder_ + "/link", false,
       [](const std::string& f, const std::string& base) {
         // The target is private and the user's own, so the link is the sole reason to refuse this
         // folder.
         mkdir((base + "/target").c_str(), 0700), (void)!symlink((base + "/target").c_str(), f.c_str());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.needsPrivileges && !privileged) continue;
    c.make(c.folder, folder_);
    WindowDirectory victim(c.folder, kDesktop);
    // The lock is real and sits exactly where the directory would look for it. If the folder were
    // believed, the lookup would return true and the announcement false.
    const int held = HoldLockFile(victim.LockPath(kClass));
    ASSERT_GE(held, 0);
    EXPECT_FALSE(victim.ListedElsewhere(kClass)) << "the lookup believed the lock held there";
    EXPECT_TRUE(victim.Announce(kClass)) << "the announcement met the lock held there";
    close(held);
  }
  // The skip comes after the loop, so an unprivileged run still checks the other cases, and a
  // failure among them still counts.
  if (!privileged) GTEST_SKIP() << "a folder of another user needs privileges to make; the rest passed";
}

// A link at a lock file's name leads nowhere: not to a lock held elsewhere,
// not to a file outside the folder, which stays as it was.
TEST_F(WindowDirectoryTest, ALinkAtALockFilesNameIsNotFollowed) {
  WindowDirectory holder(folder_, kDesktop);
  ASSERT_TRUE(holder.Announce("Held"));
  // This lies beside the test's folder and not in it, so TearDown does not remove it; the end of
  // the test does.
  const std::string outside = folder_ + "-outside";
  ASSERT_EQ(std::system(("printf keep > '" + outside + "'").c_str()), 0);
  WindowDirectory directory(folder_, kDesktop);
  // The first target is a lock file that is held, so following the link would report a holder. The
  // second is an ordinary file, which following the link could change.
  for (const std::string& target : {holder.LockPath("Held"), outside}) {
    SCOPED_TRACE(target);
    const std::string link = directory.LockPath(kClass);
    // symlink fails when the name exists, so the second round also relies on the Withdraw of the
    // first having removed the lock file.
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_FALSE(directory.ListedElsewhere(kClass)) << "the link was followed to a lock";
    ASSERT_TRUE(directory.Announce(kClass));
    struct stat info {};
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode)) << "the name holds a lock file of its own now";
    // A fresh directory does the asking, because a directory does not report its own announcements
    // as held elsewhere.
    EXPECT_TRUE(WindowDirectory(folder_, kDesktop).ListedElsewhere(kClass));
    EXPECT_TRUE(WindowDirectory(folder_, kDesktop).ListedElsewhere("Held")) << "the holder keeps its lock";
    directory.Withdraw(kClass);
  }
  struct stat info {};
  ASSERT_EQ(stat(outside.c_str(), &info), 0);
  // "keep" is 4 bytes; truncating the file through the link would leave 0.
  EXPECT_EQ(info.st_size, 4) << "the file outside the folder was written to";
  unlink(outside.c_str());
}

int FilesIn(const std::string& folder) {
  int count = 0;
  // Names that begin with a dot are left out, which drops the folder's own "." and "..". A folder
  // that cannot be opened counts as 0 files.
  if (DIR* listing = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(listing))
      if (entry->d_name[0] != '.') ++count;
    closedir(listing);
  }
  return count;
}

// Announces the class of that scope in a child process, which is then
// killed, leaving its lock file without a holder.
void AnnounceAndBeKilled(const std::string& folder, const std::string& scope) {
  // The assertions here leave this helper alone and not the test that called it, which goes on
  // with its next line.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    static WindowDirectory directory(folder, scope);
    const char byte = directory.Announce(kClass) ? 1 : 0;
    if (write(ready[1], &byte, 1) != 1) _exit(5);
    for (;;) pause();
  }
  ASSERT_GT(child, 0);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  close(ready[1]);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Checked last, so the child is killed and collected even when its announcement failed.
  ASSERT_EQ(byte, 1);
}

// Every preview is a scope of its own; the folder keeps one file per scope
// held now, however many came and went, whether they ended in order or were
// killed. A file held by a running process is never removed.
TEST_F(WindowDirectoryTest, TheFolderHoldsNoMoreThanTheScopesHeldNow) {
  WindowDirectory saver(folder_, kDesktop);
  ASSERT_TRUE(saver.Announce(kClass));
  for (unsigned long window = 1; window <= 30; ++window) {
    WindowDirectory preview(folder_, WindowDirectory::WindowScope(kDesktop, window));
    ASSERT_TRUE(preview.Announce(kClass));
    // One file is the saver's and one this preview's. The preview ends with each turn of the loop
    // and must take its file along, or the count would already be 3 at the second window.
    EXPECT_EQ(FilesIn(folder_), 2) << "preview " << window;
  }
  EXPECT_EQ(FilesIn(folder_), 1) << "previews that ended in order leave their files";
  // Each child's announcement clears the file its killed predecessor left and adds its own. After
  // windows 31 to 35 just the file of 35 remains beside the saver's, which makes 2 and not 6.
  for (unsigned long window = 31; window <= 35; ++window)
    AnnounceAndBeKilled(folder_, WindowDirectory::WindowScope(kDesktop, window));
  EXPECT_EQ(FilesIn(folder_), 2) << "a killed preview leaves its file until the next announcement";
  // Again 2: the file of window 35 goes, that of 36 comes, and the saver's stays.
  WindowDirectory next(folder_, WindowDirectory::WindowScope(kDesktop, 36));
  ASSERT_TRUE(next.Announce(kClass));
  EXPECT_EQ(FilesIn(folder_), 2) << "the files no one holds are gone";
  EXPECT_TRUE(WindowDirectory(folder_, kDesktop).ListedElsewhere(kClass)) << "the held one stays";
  // If the saver's file had been removed, its lock would live on a file without a name, and this
  // announcement would make a new file there and succeed.
  EXPECT_FALSE(WindowDirectory(folder_, kDesktop).Announce(kClass));
}

// An announcement that removes a file no one holds takes its locks for a
// moment (a removal lock on the second byte, the holder's on the first):
// whoever meets them then takes them for no holder.
TEST_F(WindowDirectoryTest, AFileBeingRemovedIsNoHolder) {
  WindowDirectory directory(folder_, kDesktop);
  const int removing = open(directory.LockPath(kClass).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(removing, 0);
  // The second byte is locked before the first, so the holder's byte is at no time locked without
  // the removal lock beside it. Both locks sit on one descriptor and end together when it is
  // closed.
  for (off_t byte : {1, 0}) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    ASSERT_EQ(fcntl(removing, F_OFD_SETLK, &lock), 0);
  }
  EXPECT_FALSE(WindowDirectory(folder_, kDesktop).ListedElsewhere(kClass)) << "a removal taken for a holder";
  EXPECT_TRUE(WindowDirectory(folder_, kDesktop).Announce(kClass)) << "a removal taken for a holder";
  // The name goes while the locks still stand; closing first would let someone lock a file that is
  // about to lose its name. After that the class can be announced and listed as usual.
  unlink(directory.LockPath(kClass).c_str());
  close(removing);
  ASSERT_TRUE(directory.Announce(kClass));
  EXPECT_TRUE(WindowDirectory(folder_, kDesktop).ListedElsewhere(kClass));
}

// Starts that claim and release one name all at once, beside announcements
// that remove the files no one holds: never two holders at a time, however
// the claims, releases and removals fall between each other's steps.
TEST_F(WindowDirectoryTest, ClaimsReleasesAndRemovalsNeverMakeTwoHolders) {
  struct Shared {
    std::atomic<int> holders;
    std::atomic<int> together;
    std::atomic<int> claims;
  };
  // A shared mapping is needed because fork gives each child a private copy of ordinary memory,
  // where the counters would never meet. It is made before the first fork so that all children
  // inherit it.
  void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  Shared* shared = new (memory) Shared{};
  constexpr int kClaimers = 6;
  constexpr int kRounds = 1000;
  std::vector<pid_t> children;
  // Seven children run: 0 to 5 claim the class, and number 6 clears files.
  for (int child = 0; child <= kClaimers; ++child) {
    const pid_t pid = fork();
    if (pid == 0) {
      for (int round = 0; round < kRounds; ++round) {
        if (child == kClaimers) {  // removes whatever it may, every round
          // Another scope, so this child never competes for the name itself; its announcement is
          // there for the clearing it does. The temporary directory releases its own lock at the
          // end of the statement.
          WindowDirectory(folder_, "x11::9").Announce(kClass);
          continue;
        }
        WindowDirectory directory(folder_, kDesktop);
        if (!directory.Announce(kClass)) continue;
        // The increment gives the new value, so anything above 1 means that another process is
        // between its Announce and its Withdraw at this moment.
        if (++shared->holders > 1) ++shared->together;
        ++shared->claims;
        // Lets other processes run while the name is held, which gives a second holder a better
        // chance to show itself.
        sched_yield();
        // The count drops before the name is released. The other way round, the next process could
        // claim the name and count itself while this one is still counted, a false alarm.
        --shared->holders;
        directory.Withdraw(kClass);
      }
      // Ends the child here. Returning would run the rest of the test and TearDown in it, which
      // deletes the folder the others still use.
      _exit(0);
    }
    ASSERT_GT(pid, 0);
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(shared->together.load(), 0) << "two processes held the name at once";
  // If no announcement ever succeeded, the check above would pass without having tested anything.
  EXPECT_GT(shared->claims.load(), 0);
  EXPECT_EQ(FilesIn(folder_), 0) << "files left after every holder released";
  munmap(memory, sizeof(Shared));
}

// The lock folder for each way a desktop may have its folders: the private
// folders in their order, links to them, and the user's own temporary
// folder when none will do.
TEST_F(WindowDirectoryTest, LockFolderIsTheUsersAloneWhateverTheHomeLooksLike) {
  const bool privileged = geteuid() == 0;
  const std::string uid = std::to_string(geteuid());
  const std::string f = folder_;
  // Builds every home and runtime folder the table uses. A relative link resolves from the folder
  // that holds it: "../own-cache" in cache-link-home leads to own-cache beside that home. The
  // modes are set outright with -m or chmod, so that the umask cannot alter what each case is
  // about.
  ASSERT_EQ(std::system(("cd '" + f + "' && " +
      "mkdir -m 700 runtime home link-home-target shared-target own-cache && chmod 777 shared-target"
      " && mkdir -m 1777 tmp && ln -s runtime link-runtime && ln -s shared-target link-shared"
      " && mkdir -m 700 link-home-target/.cache && ln -s link-home-target link-home"
      " && mkdir -m 700 cache-link-home cache-elsewhere-home group-cache-home"
      " && ln -s ../own-cache cache-link-home/.cache && ln -s ../shared-target cache-elsewhere-home/.cache"
      " && mkdir -m 770 group-cache-home/.cache && chmod 770 group-cache-home/.cache"
      " && mkdir -m 700 theirs-home theirs-home/.cache theirs-home/.cache/quorvalin"
      " && mkdir -m 700 link-quorvalin-home link-quorvalin-home/.cache"
      " && ln -s ../../runtime link-quorvalin-home/.cache/quorvalin").c_str()), 0);
  if (privileged) Owns(f + "/theirs-home/.cache/quorvalin", kOtherUser);
  const std::string temp = f + "/tmp/quorvalin-" + uid;
  struct Case {
    const char* label;
    std::string runtime;  // "" for unset
    std::string home;     // "" for unset
    std::string expected;
    bool needsPrivileges = false;
  } const cases[] = {
      {"the runtime folder", f + "/runtime", f + "/home", f + "/runtime/quorvalin"},
      {"a runtime folder that is a link to a private folder", f + "/link-runtime", f + "/home",
       f + "/runtime/quorvalin"},
      {"a runtime folder others may write to", f + "/shared-target", f + "/home", f + "/home/.cache/quorvalin"},
      {"a link to a folder others may write to", f + "/link-shared", f + "/home", f + "/home/.cache/quorvalin"},
      {"a relative runtime folder", "runtime", f + "/home", f + "/home/.cache/quorvalin"},
      {"no runtime folder: the home's cache, made", "", f + "/home", f + "/home/.cache/quorvalin"},
      {"a home that is a link", "", f + "/link-home", f + "/link-home-target/.cache/quorvalin"},
      {"a cache that is a link to a private folder", "", f + "/cache-link-home", f + "/own-cache/quorvalin"},
      {"a cache that is a link to a folder others may write to", "", f + "/cache-elsewhere-home", temp},
      {"a cache writable by its group", "", f + "/group-cache-home", temp},
      {"a home others may write to", "", f + "/shared-target", temp},
      {"no home", "", "", temp},
      {"a relative home", "", "home", temp},
      {"a quorvalin folder of another user", "", f + "/theirs-home", temp, true},
      {"a quorvalin folder that is a link", "", f + "/link-quorvalin-home", temp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.needsPrivileges && !privileged) continue;
    // The third folder does not exist and the fourth is the test's own, so the machine's real
    // folders cannot supply an answer. Cases share folders: the first that expects a path sees it
    // made, and later ones must accept the folder they find there.
    const std::string got = WindowDirectory::LockFolder(c.runtime.empty() ? nullptr : c.runtime.c_str(),
                                                        c.home.empty() ? nullptr : c.home.c_str(),
                                                        (f + "/no-run-user").c_str(), (f + "/tmp").c_str());
    EXPECT_EQ(got, c.expected);
    struct stat info {};
    // lstat does not follow links, so a link in the folder's place would fail the directory check.
    ASSERT_EQ(lstat(got.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, geteuid());
  }
  struct stat info {};
  // The cases lead to shared-target as a runtime folder, through a link and as a cache; none of
  // them may leave a folder in it.
  EXPECT_NE(lstat((f + "/shared-target/quorvalin").c_str(), &info), 0) << "a folder was made where others write";
  if (!privileged) GTEST_SKIP() << "a folder of another user needs privileges to make; the rest passed";
}

// Someone else may make the temporary folder's names first, as folders,
// links or files: each is passed over for the next name of the series, the
// same for every process of the user, and the user's folder is made there.
TEST_F(WindowDirectoryTest, TemporaryFolderTakenFirstIsPassedOver) {
  const bool privileged = geteuid() == 0;
  const std::string tmp = folder_ + "/tmp";
  ASSERT_EQ(mkdir(tmp.c_str(), 01777), 0);
  // Sets the mode of a usual temporary folder, where everyone may write and the sticky bit keeps
  // users from removing each other's entries. mkdir alone would lose bits to the umask.
  ASSERT_EQ(chmod(tmp.c_str(), 01777), 0);
  const std::string first = tmp + "/quorvalin-" + std::to_string(geteuid());
  const std::string elsewhere = folder_ + "/elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  struct Case {
    const char* label;
    bool needsPrivileges;
    void (*take)(const std::string& name, const std::string& elsewhere);
  } const cases[] = {
      {"a folder of another user", true,
       [](const std::string& n, const std::string&) { mkdir(n.c_str(), 0700), Owns(n, kOtherUser); }},
      {"a link to a folder of the user's", false,
       [](const std::string& n, const std::string& e) { (void)!symlink(e.c_str(), n.c_str()); }},
      {"a file", false, [](const std::string& n, const std::string&) { close(creat(n.c_str(), 0600)); }},
      {"a folder of the user's that others may enter", false,
       [](const std::string& n, const std::string&) { mkdir(n.c_str(), 0700), chmod(n.c_str(), 0755); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.needsPrivileges && !privileged) continue;
    c.take(first, elsewhere);
    // Without a runtime folder, a home or the third folder, the search goes straight to the names
    // in the temporary folder.
    const std::string got = WindowDirectory::LockFolder(nullptr, nullptr, "/nowhere", tmp.c_str());
    EXPECT_EQ(got, first + "-1");
    // The second call must settle on the folder the first one made and not move on to another
    // name. Processes that chose different folders would never meet each other's locks.
    EXPECT_EQ(WindowDirectory::LockFolder(nullptr, nullptr, "/nowhere", tmp.c_str()), got) << "the same for each";
    struct stat info {};
    ASSERT_EQ(lstat(got.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode) && (info.st_mode & 0777) == 0700 && info.st_uid == geteuid());
    // Both names are cleared so that the next case can take the first one again. For the link, rm
    // removes the link itself and leaves its target, which is checked after the loop.
    ASSERT_EQ(std::system(("rm -rf '" + first + "' '" + got + "'").c_str()), 0);
  }
  EXPECT_EQ(FilesIn(elsewhere), 0) << "something was made through the link";
  if (!privileged) GTEST_SKIP() << "a folder of another user needs privileges to make; the rest passed";
}

}  // namespace
}  // namespace platform::desktop
