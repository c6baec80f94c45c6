// Starts a program on the X display in DISPLAY and times its first frame:
// from the exec to the first screenshot of the root window (XShm) in which
// any pixel is not black. It polls back to back, as fast as the X server
// answers, and reports how fine the poll was.
//
//   first_frame [--timeout SECONDS] [--watch-ms MS] -- PROGRAM [ARGS...]
//
// After the first frame it goes on polling for --watch-ms (default 0) and
// reports the box of every non-black pixel seen and how many pixels changed
// from each screenshot to the next (their sum over the watch, and the runs
// of changing screenshots: the frames seen), then prints one JSON line
// on stdout and stays until the program ends (whoever ends it: send the
// program SIGTERM by the pid in that line). Its exit code is then 0 when the
// program exited with 0 or was ended by SIGTERM, 1 otherwise; 2 when the
// measurement itself failed (no MIT-SHM, no frame in time, the screen was
// not black before the start, the program ended first).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

double Ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "first_frame: %s\n", message.c_str());
  std::exit(2);
}

// The root window, read through shared-memory images: the latest and the
// one before it, so that what changed between two screenshots shows.
class RootReader {
 public:
  RootReader() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) Fail("cannot open the display");
    if (!XShmQueryExtension(display_)) Fail("the X server has no MIT-SHM");
    // The program started from here gets no share of this connection.
    fcntl(ConnectionNumber(display_), F_SETFD, FD_CLOEXEC);
    const int screen = DefaultScreen(display_);
    root_ = RootWindow(display_, screen);
    Visual* visual = DefaultVisual(display_, screen);
    width_ = DisplayWidth(display_, screen);
    height_ = DisplayHeight(display_, screen);
    for (Shot& shot : shots_) Attach(shot, visual, static_cast<unsigned>(DefaultDepth(display_, screen)));
    colourMask_ = static_cast<std::uint32_t>(visual->red_mask | visual->green_mask | visual->blue_mask);
  }

  ~RootReader() {
    for (Shot& shot : shots_) {
      XShmDetach(display_, &shot.shm);
      XDestroyImage(shot.image);
      shmdt(shot.shm.shmaddr);
    }
    XCloseDisplay(display_);
  }

  RootReader(const RootReader&) = delete;
  RootReader& operator=(const RootReader&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }

  // A new screenshot; the one before it is kept.
  void Read() {
    latest_ ^= 1;
    if (!XShmGetImage(display_, root_, shots_[latest_].image, 0, 0, AllPlanes)) Fail("XShmGetImage failed");
    ++reads_;
  }

  const std::uint32_t* Row(int y, int shot) const {
    const XImage* image = shots_[shot].image;
    return reinterpret_cast<const std::uint32_t*>(image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line);
  }
  const std::uint32_t* Row(int y) const { return Row(y, latest_); }

  bool RowIsBlack(int y) const {
    const std::uint32_t* row = Row(y);
    std::uint32_t any = 0;
    for (int x = 0; x < width_; ++x) any |= row[x];
    return (any & colourMask_) == 0;
  }

  bool AnyColour() const {
    for (int y = 0; y < height_; ++y)
      if (!RowIsBlack(y)) return true;
    return false;
  }

  // Grows [x0, x1) x [y0, y1) to hold every non-black pixel of the latest
  // screenshot and returns how many pixels differ in colour from the one
  // before (0 before there are two): one pass over both, so that polling
  // keeps ahead of the frames even on large screens.
  std::int64_t GrowBoxAndCountChanges(int& x0, int& y0, int& x1, int& y1) const {
    const bool compare = reads_ >= 2;
    std::int64_t changed = 0;
    for (int y = 0; y < height_; ++y) {
      const std::uint32_t* now = Row(y, latest_);
      const std::uint32_t* before = Row(y, latest_ ^ 1);
      std::uint32_t any = 0;
      if (compare) {
        int differing = 0;
        for (int x = 0; x < width_; ++x) {
          any |= now[x];
          differing += ((now[x] ^ before[x]) & colourMask_) != 0;
        }
        changed += differing;
      } else {
        for (int x = 0; x < width_; ++x) any |= now[x];
      }
      if ((any & colourMask_) == 0) continue;
      int first = 0;
      while ((now[first] & colourMask_) == 0) ++first;
      int last = width_ - 1;
      while ((now[last] & colourMask_) == 0) --last;
      x0 = std::min(x0, first);
      x1 = std::max(x1, last + 1);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y + 1);
    }
    return changed;
  }

 private:
  struct Shot {
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
  };

  void Attach(Shot& shot, Visual* visual, unsigned depth) {
    shot.image = XShmCreateImage(display_, visual, depth, ZPixmap, nullptr, &shot.shm, static_cast<unsigned>(width_),
                                 static_cast<unsigned>(height_));
    if (shot.image == nullptr || shot.image->bits_per_pixel != 32) Fail("the root is not 32 bits per pixel");
    shot.shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(shot.image->bytes_per_line) * height_,
                            IPC_CREAT | 0600);
    if (shot.shm.shmid < 0) Fail("shmget failed");
    shot.shm.shmaddr = shot.image->data = static_cast<char*>(shmat(shot.shm.shmid, nullptr, 0));
    // Marked for removal now, so that no segment outlives the helper.
    shmctl(shot.shm.shmid, IPC_RMID, nullptr);
    if (shot.image->data == reinterpret_cast<char*>(-1)) Fail("shmat failed");
    shot.shm.readOnly = False;
    if (!XShmAttach(display_, &shot.shm)) Fail("XShmAttach failed");
    XSync(display_, False);
  }

  Display* display_ = nullptr;
  Window root_ = 0;
  Shot shots_[2];
  int latest_ = 0;
  long reads_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::uint32_t colourMask_ = 0;
};

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

int ExitCodeFor(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? 0 : 1;
  if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGTERM ? 0 : 1;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  double timeoutSeconds = 20;
  double watchMs = 0;
  int first = 1;
  for (; first < argc; ++first) {
    const std::string arg = argv[first];
    if (arg == "--") {
      ++first;
      break;
    }
    if (arg == "--timeout" && first + 1 < argc) {
      timeoutSeconds = std::atof(argv[++first]);
    } else if (arg == "--watch-ms" && first + 1 < argc) {
      watchMs = std::atof(argv[++first]);
    } else {
      Fail("usage: first_frame [--timeout SECONDS] [--watch-ms MS] -- PROGRAM [ARGS...]");
    }
  }
  if (first >= argc) Fail("no program given");
  // Whoever runs the helper may die: the helper, and through it the
  // program, end then too.
  prctl(PR_SET_PDEATHSIG, SIGTERM);

  auto reader = std::make_unique<RootReader>();
  RootReader& root = *reader;
  root.Read();
  if (root.AnyColour()) Fail("the screen is not black before the start");

  // The child writes the moment of its exec here, just before making it.
  void* shared = mmap(nullptr, sizeof(std::int64_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) Fail("mmap failed");
  auto* execNs = static_cast<volatile std::int64_t*>(shared);
  *execNs = 0;

  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) Fail("fork failed");
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    *execNs = NowNs();
    execvp(argv[first], argv + first);
    std::fprintf(stderr, "first_frame: cannot run %s: %s\n", argv[first], std::strerror(errno));
    _exit(127);
  }

  const std::int64_t deadline = NowNs() + static_cast<std::int64_t>(timeoutSeconds * 1e9);
  std::vector<double> intervalsMs;
  std::int64_t previous = NowNs();
  std::int64_t seenAt = 0;
  int status = 0;
  while (seenAt == 0) {
    root.Read();
    const std::int64_t now = NowNs();
    intervalsMs.push_back(Ms(now - previous));
    previous = now;
    if (root.AnyColour()) {
      seenAt = now;
    } else if (waitpid(child, &status, WNOHANG) == child) {
      Fail("the program ended before its first frame (status " + std::to_string(status) + ")");
    } else if (now > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      Fail("no frame within the time-out");
    }
  }

  // The picture's extent: the box of everything non-black while watching.
  int x0 = root.Width(), y0 = root.Height(), x1 = 0, y1 = 0;
  root.GrowBoxAndCountChanges(x0, y0, x1, y1);
  int watchPolls = 1;
  // Changes from one screenshot to the next while watching, and the runs of
  // screenshots that changed: a frame whose requests a screenshot fell
  // between shows in two of them (and is one run); two frames less than a
  // screenshot apart make one run too.
  std::int64_t changedPixels = 0;
  int changeRuns = 0;
  bool changing = false;
  std::vector<double> watchIntervalsMs;
  std::int64_t watchPrevious = NowNs();
  const std::int64_t watchStart = watchPrevious;
  const std::int64_t watchEnd = seenAt + static_cast<std::int64_t>(watchMs * 1e6);
  while (watchPrevious < watchEnd) {
    root.Read();
    const std::int64_t now = NowNs();
    watchIntervalsMs.push_back(Ms(now - watchPrevious));
    watchPrevious = now;
    const std::int64_t changed = root.GrowBoxAndCountChanges(x0, y0, x1, y1);
    changedPixels += changed;
    if (changed > 0 && !changing) ++changeRuns;
    changing = changed > 0;
    ++watchPolls;
  }
  const double watchedMs = Ms(watchPrevious - watchStart);

  // The first interval runs from the exec, not from an earlier poll.
  const double firstIntervalMs = intervalsMs.front();
  std::printf(
      "{\"pid\": %d, \"screen\": [%d, %d], \"first_frame_ms\": %.2f, \"polls\": %zu, "
      "\"poll_median_ms\": %.3f, \"poll_max_ms\": %.3f, \"poll_first_ms\": %.3f, "
      "\"box\": [%d, %d, %d, %d], \"watch_polls\": %d, \"watched_ms\": %.2f, \"changed_pixels\": %lld, "
      "\"change_runs\": %d, \"watch_poll_median_ms\": %.3f, \"watch_poll_max_ms\": %.3f}\n",
      static_cast<int>(child), root.Width(), root.Height(), Ms(seenAt - *execNs), intervalsMs.size(),
      Median(intervalsMs), *std::max_element(intervalsMs.begin(), intervalsMs.end()), firstIntervalMs, x0, y0,
      x1 - x0, y1 - y0, watchPolls, watchedMs, static_cast<long long>(changedPixels), changeRuns,
      Median(watchIntervalsMs),
      watchIntervalsMs.empty() ? 0.0 : *std::max_element(watchIntervalsMs.begin(), watchIntervalsMs.end()));
  std::fflush(stdout);
  reader.reset();

  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return ExitCodeFor(status);
}
