// Starts a program on the X display in DISPLAY and times its first frame:
// from the exec to the first screenshot of the root window (XShm) in which
// any pixel is not black. It polls back to back, as fast as the X server
// answers, and reports how fine the poll was.
//
//   first_frame [--timeout SECONDS] [--watch-ms MS] -- PROGRAM [ARGS...]
//
// After the first frame it goes on polling for --watch-ms (default 0) and
// reports the box of every non-black pixel seen, then prints one JSON line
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

// The root window, read through one shared-memory image.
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
    image_ = XShmCreateImage(display_, visual, static_cast<unsigned>(DefaultDepth(display_, screen)), ZPixmap,
                             nullptr, &shm_, static_cast<unsigned>(width_), static_cast<unsigned>(height_));
    if (image_ == nullptr || image_->bits_per_pixel != 32) Fail("the root is not 32 bits per pixel");
    shm_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * height_, IPC_CREAT | 0600);
    if (shm_.shmid < 0) Fail("shmget failed");
    shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    // Marked for removal now, so that no segment outlives the helper.
    shmctl(shm_.shmid, IPC_RMID, nullptr);
    if (image_->data == reinterpret_cast<char*>(-1)) Fail("shmat failed");
    shm_.readOnly = False;
    if (!XShmAttach(display_, &shm_)) Fail("XShmAttach failed");
    XSync(display_, False);
    colourMask_ = static_cast<std::uint32_t>(visual->red_mask | visual->green_mask | visual->blue_mask);
  }

  ~RootReader() {
    XShmDetach(display_, &shm_);
    XDestroyImage(image_);
    shmdt(shm_.shmaddr);
    XCloseDisplay(display_);
  }

  RootReader(const RootReader&) = delete;
  RootReader& operator=(const RootReader&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }

  void Read() {
    if (!XShmGetImage(display_, root_, image_, 0, 0, AllPlanes)) Fail("XShmGetImage failed");
  }

  const std::uint32_t* Row(int y) const {
    return reinterpret_cast<const std::uint32_t*>(image_->data + static_cast<std::ptrdiff_t>(y) * image_->bytes_per_line);
  }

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

  // Grows [x0, x1) x [y0, y1) to hold every non-black pixel of the image.
  void GrowBox(int& x0, int& y0, int& x1, int& y1) const {
    for (int y = 0; y < height_; ++y) {
      if (RowIsBlack(y)) continue;
      const std::uint32_t* row = Row(y);
      int first = 0;
      while ((row[first] & colourMask_) == 0) ++first;
      int last = width_ - 1;
      while ((row[last] & colourMask_) == 0) --last;
      x0 = std::min(x0, first);
      x1 = std::max(x1, last + 1);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y + 1);
    }
  }

 private:
  Display* display_ = nullptr;
  Window root_ = 0;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_{};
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
  root.GrowBox(x0, y0, x1, y1);
  int watchPolls = 1;
  const std::int64_t watchEnd = seenAt + static_cast<std::int64_t>(watchMs * 1e6);
  while (NowNs() < watchEnd) {
    root.Read();
    root.GrowBox(x0, y0, x1, y1);
    ++watchPolls;
  }

  // The first interval runs from the exec, not from an earlier poll.
  const double firstIntervalMs = intervalsMs.front();
  std::printf(
      "{\"pid\": %d, \"screen\": [%d, %d], \"first_frame_ms\": %.2f, \"polls\": %zu, "
      "\"poll_median_ms\": %.3f, \"poll_max_ms\": %.3f, \"poll_first_ms\": %.3f, "
      "\"box\": [%d, %d, %d, %d], \"watch_polls\": %d}\n",
      static_cast<int>(child), root.Width(), root.Height(), Ms(seenAt - *execNs), intervalsMs.size(),
      Median(intervalsMs), *std::max_element(intervalsMs.begin(), intervalsMs.end()), firstIntervalMs, x0, y0,
      x1 - x0, y1 - y0, watchPolls);
  std::fflush(stdout);
  reader.reset();

  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return ExitCodeFor(status);
}
