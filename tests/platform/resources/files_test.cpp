// _lopen, _lread and _lclose over files on disk and memory files, and the
// record of what was opened.
#include "reset.h"
#include "resources.h"
#include "support/fifo_without_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class Files : public testing::Test {
 protected:
  void SetUp() override {
    platform::ResetGdiState();
    dir_ = std::filesystem::temp_directory_path() / ("quorvalin_files_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    platform::ResetGdiState();
    std::filesystem::remove_all(dir_);
  }

  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  std::filesystem::path dir_;
};

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

// Reads the way the palette loader does: a few fixed-size pieces in order.
TEST_F(Files, ReadsInSequenceUpToWhatIsLeft) {
  const auto content = Pattern(1000);
  const std::string path = Write("QUORVALIN", content);
  HFILE file = _lopen(path.c_str(), OF_READ);
  ASSERT_NE(file, HFILE_ERROR);
  std::vector<std::uint8_t> got(2000, 0);
  EXPECT_EQ(_lread(file, got.data(), 14), 14u);
  EXPECT_EQ(_lread(file, got.data() + 14, 40), 40u);
  EXPECT_EQ(_lread(file, got.data() + 54, 1024), 946u);
  EXPECT_EQ(_lread(file, got.data() + 1000, 10), 0u);
  got.resize(1000);
  EXPECT_EQ(got, content);
  EXPECT_EQ(_lclose(file), 0);
}

TEST_F(Files, WhatCannotBeOpened) {
  const std::string path = Write("present", Pattern(4));
  const struct {
    const char* label;
    std::string path;
    int mode;
  } cases[] = {
      {"missing", (dir_ / "missing").string(), OF_READ},
      {"a directory", dir_.string(), OF_READ},
      {"an empty path", "", OF_READ},
      {"for writing", path, 1},
      {"for reading and writing", path, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(_lopen(c.path.c_str(), c.mode), HFILE_ERROR);
  }
  EXPECT_EQ(_lopen(nullptr, OF_READ), HFILE_ERROR);
}

// Only regular files open: anything else is refused at once, without
// waiting on it, so a loader finds no bitmap there.
TEST_F(Files, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
  const std::string fifo = (dir_ / "QUORVALIN").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto opened = saver_test::CallOnFifoWithoutAWriter(fifo, [&] { return _lopen(fifo.c_str(), OF_READ); });
  EXPECT_FALSE(opened.neededAWriter) << "_lopen waited for a writer";
  EXPECT_EQ(opened.result, HFILE_ERROR);
  const auto loaded = saver_test::CallOnFifoWithoutAWriter(fifo, [&] {
    return LoadImageA(nullptr, fifo.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
  });
  EXPECT_FALSE(loaded.neededAWriter) << "LoadImageA waited for a writer";
  EXPECT_EQ(loaded.result, nullptr);

  const std::string link = (dir_ / "link-to-a-device").string();
  ASSERT_EQ(::symlink("/dev/zero", link.c_str()), 0);
  for (const std::string& device : {std::string("/dev/null"), std::string("/dev/zero"), link}) {
    SCOPED_TRACE(device);
    EXPECT_EQ(_lopen(device.c_str(), OF_READ), HFILE_ERROR);
  }
}

// Opening a device can act on it and opening a FIFO wakes its writer: what
// is no regular file is refused without being opened at all, directly or
// through a link. The kernel reports every open of a watched file (IN_OPEN)
// before the open returns, so one read of the watch after the calls sees
// them all; a regular file through a link still opens.
TEST_F(Files, NothingButARegularFileIsEverOpened) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A device node of this test's own (the null device), so no other
  // program's opens reach the watch; making one needs privileges.
  const std::string device = (dir_ / "device").string();
  const bool haveDevice = ::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  const std::string file = Write("file", Pattern(4));
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  const struct {
    const char* label;
    std::string target;
    bool opens;
  } cases[] = {
      {"a FIFO", fifo, false},
      {"a device", device, false},
      {"a regular file", file, true},
  };
  for (const auto& c : cases) {
    if (c.target == device && !haveDevice) continue;
    SCOPED_TRACE(c.label);
    const std::string link = c.target + "-link";
    ASSERT_EQ(::symlink(c.target.c_str(), link.c_str()), 0);
    ASSERT_GE(inotify_add_watch(watch, c.target.c_str(), IN_OPEN), 0);
    for (const std::string& path : {c.target, link}) {
      const HFILE handle = _lopen(path.c_str(), OF_READ);
      EXPECT_EQ(handle != HFILE_ERROR, c.opens) << path;
      if (handle != HFILE_ERROR) _lclose(handle);
      HBITMAP bitmap = static_cast<HBITMAP>(
          LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
      EXPECT_EQ(bitmap, nullptr);
    }
    alignas(inotify_event) char events[4096];
    const ssize_t got = ::read(watch, events, sizeof events);
    EXPECT_EQ(got > 0, c.opens) << (got > 0 ? "opened" : "never opened");
  }
  ::close(watch);
  if (!haveDevice) GTEST_SKIP() << "no device node could be made here (needs privileges); the rest passed";
}

TEST_F(Files, ClosedAndMadeUpHandlesFail) {
  HFILE file = _lopen(Write("f", Pattern(4)).c_str(), OF_READ);
  ASSERT_NE(file, HFILE_ERROR);
  std::uint8_t buffer[4];
  EXPECT_EQ(_lread(file, nullptr, 4), static_cast<UINT>(HFILE_ERROR));
  EXPECT_EQ(_lread(file, nullptr, 0), 0u);
  ASSERT_EQ(_lclose(file), 0);
  EXPECT_EQ(_lread(file, buffer, 4), static_cast<UINT>(HFILE_ERROR));
  EXPECT_EQ(_lclose(file), HFILE_ERROR);
  for (HFILE madeUp : {HFILE_ERROR, 0, 12345}) {
    SCOPED_TRACE(madeUp);
    EXPECT_EQ(_lread(madeUp, buffer, 4), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(_lclose(madeUp), HFILE_ERROR);
  }
}

TEST_F(Files, OpenFilesKeepTheirOwnPositions) {
  const std::string path = Write("f", Pattern(10));
  HFILE a = _lopen(path.c_str(), OF_READ);
  HFILE b = _lopen(path.c_str(), OF_READ);
  ASSERT_NE(a, b);
  std::uint8_t x[3], y[1];
  EXPECT_EQ(_lread(a, x, 3), 3u);
  EXPECT_EQ(_lread(b, y, 1), 1u);
  EXPECT_EQ(y[0], Pattern(10)[0]);
  _lclose(a);
  _lclose(b);
}

TEST_F(Files, MemoryFilesComeBeforeTheDiskAndOpensAreRecorded) {
  const std::string path = Write("QUORVALIN", Pattern(8));
  platform::testing::SetMemoryFiles({{path, {42, 43}}});
  HFILE file = _lopen(path.c_str(), OF_READ);
  ASSERT_NE(file, HFILE_ERROR);
  std::uint8_t got[8] = {};
  EXPECT_EQ(_lread(file, got, 8), 2u);
  EXPECT_EQ(got[0], 42);
  platform::testing::SetMemoryFiles({});  // an open file keeps what it had
  EXPECT_EQ(_lread(file, got, 8), 0u);
  _lclose(file);
  const std::string missing = (dir_ / "missing").string();
  _lopen(missing.c_str(), OF_READ);
  EXPECT_EQ(platform::testing::FileOpenAttempts(), (std::vector<std::string>{path, missing}));
}

TEST_F(Files, ResetClosesWhatIsOpenAndForgets) {
  const std::string inMemory = (dir_ / "only-in-memory").string();
  platform::testing::SetMemoryFiles({{inMemory, {1}}});
  HFILE file = _lopen(inMemory.c_str(), OF_READ);
  ASSERT_NE(file, HFILE_ERROR);
  platform::ResetGdiState();
  EXPECT_EQ(_lclose(file), HFILE_ERROR);
  EXPECT_TRUE(platform::testing::FileOpenAttempts().empty());
  EXPECT_EQ(_lopen(inMemory.c_str(), OF_READ), HFILE_ERROR);
}

}  // namespace
