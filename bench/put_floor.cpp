// The least a client can make the X server do to show a program's frames:
// it sends the rectangles the program sent, frame by frame as bench/
// record_puts recorded them, paced at 60 frames a second, from one shared
// segment whose pixels were prepared once, so that it computes nothing.
// Its CPU and the X server's while it runs are the floor of showing those
// changes on that server.
//
//   put_floor [--how put|pixmap] [--sync none|frame|end|recorded] [--split K]
//             [--rewrite] [--skip-ms MS] [--hz HZ] RECORD
//   put_floor --describe [--skip-ms MS] RECORD
//
// --how put     each rectangle an XShmPutImage from the segment, laid out as
//               the program laid it out (default);
// --how pixmap  the segment is a shared pixmap the size of the screen and
//               each rectangle an XCopyArea from it to the same place;
// --sync none   never waits for the server (default: nothing is rewritten);
// --sync frame  one XSync at the start of each frame, before its requests;
// --sync end    one XSync right after each frame's requests (the server
//               reads them and answers in one wake);
// --sync recorded  an XSync wherever the program made one within a frame.
// --split K     each rectangle sent as K strips of rows (the same pixels in
//               K times the requests: what a request costs the server);
// --rewrite     each rectangle's pixels written into the segment afresh
//               (copied from a private copy) right before it is sent, as a
//               program that makes its pixels writes them: the least such
//               a program pays itself, and the server then reads memory
//               just written by another core rather than pixels prepared
//               once (--how put only);
// --skip-ms     frames recorded in the first MS after the first are not
//               sent (default 1000: the start is not the steady state).
// --describe    only says what the frames hold, as one JSON line: frames,
//               and per frame the rectangles, their pixels, those of them
//               that changed (null when the record does not say) and the
//               waits for the server within it (needs no display).
//
// The frames are sent over and over, from a full-screen window of the
// screen's own visual (no window manager's, the pointer hidden over it, as
// a screen saver's is), until SIGTERM or SIGINT; then it says on stderr how
// many frames it sent and how many were late, and exits with 0. Exit code 2:
// the record is unreadable or holds no frame, or the display cannot do this.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "put_floor: %s\n", message.c_str());
  std::exit(2);
}

std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// One request of a frame: a rectangle sent, or a wait for the server.
struct Step {
  bool sync = false;
  std::int64_t offset = 0;
  int bytesPerLine = 0;
  int width = 0, height = 0, srcX = 0, srcY = 0, dstX = 0, dstY = 0;
  long long changed = -1;  // of its pixels, those that differ from what was shown (-1: not known)
};
using Frame = std::vector<Step>;

struct Record {
  std::vector<Frame> frames;
  std::int64_t segmentBytes = 0;  // the segment the puts read from
};

// The largest segment a record may ask for, and the largest rectangle side:
// a screen of 16384 x 16384 is far beyond any desktop.
constexpr std::int64_t kMaxSegmentBytes = std::int64_t{1} << 30;
constexpr int kMaxSide = 16384;

Record Read(const std::string& path, std::int64_t skipUs) {
  std::ifstream in(path);
  if (!in) Fail("cannot read " + path);
  Record record;
  Frame frame;
  std::int64_t firstUs = -1;
  std::int64_t frameUs = 0;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream fields(line);
    std::string kind;
    long long us = 0;
    if (!(fields >> kind >> us)) Fail(path + ":" + std::to_string(number) + ": not a record line");
    if (kind == "put") {
      Step s;
      long long offset = 0;
      if (!(fields >> offset >> s.bytesPerLine >> s.width >> s.height >> s.srcX >> s.srcY >> s.dstX >> s.dstY >>
            s.changed) ||
          s.changed < -1 || s.changed > std::int64_t{s.width} * s.height)
        Fail(path + ":" + std::to_string(number) + ": a put needs 9 numbers");
      s.offset = offset;
      const bool fits = offset >= 0 && s.bytesPerLine > 0 && s.bytesPerLine % 4 == 0 && s.width > 0 &&
                        s.height > 0 && s.srcX >= 0 && s.srcY >= 0 && s.width <= kMaxSide && s.height <= kMaxSide &&
                        s.srcX + s.width <= s.bytesPerLine / 4 && s.srcY + s.height <= kMaxSide &&
                        s.dstX >= 0 && s.dstY >= 0 && s.dstX + s.width <= kMaxSide &&
                        s.dstY + s.height <= kMaxSide && offset <= kMaxSegmentBytes;
      if (!fits) Fail(path + ":" + std::to_string(number) + ": a put outside any screen or segment");
      const std::int64_t end = offset + std::int64_t{s.bytesPerLine} * (s.srcY + s.height);
      if (end > kMaxSegmentBytes) Fail(path + ":" + std::to_string(number) + ": a put beyond 1 GiB");
      if (firstUs < 0) firstUs = us;
      if (frame.empty()) frameUs = us;
      record.segmentBytes = std::max(record.segmentBytes, end);
      frame.push_back(s);
    } else if (kind == "sync") {
      // A wait before the frame's first put belongs to the frame's start
      // (--sync frame stands for it); within a frame it is kept.
      if (!frame.empty()) frame.push_back(Step{true});
    } else if (kind == "flush") {
      if (frame.empty()) continue;
      while (!frame.empty() && frame.back().sync) frame.pop_back();
      if (frameUs - firstUs >= skipUs) record.frames.push_back(std::move(frame));
      frame.clear();
    } else {
      Fail(path + ":" + std::to_string(number) + ": unknown record " + kind);
    }
  }
  if (record.frames.empty()) Fail(path + ": no whole frame after the skipped start");
  return record;
}

volatile std::sig_atomic_t stopping = 0;
void Stop(int) { stopping = 1; }

struct Options {
  std::string how = "put";
  std::string sync = "none";
  double skipMs = 1000;
  double hz = 60;
  int split = 1;
  bool rewrite = false;
  std::string record;
  bool describe = false;
};

Options Parse(int argc, char** argv) {
  Options options;
  const char* usage =
      "usage: put_floor [--how put|pixmap] [--sync none|frame|end|recorded] [--split K] [--rewrite] [--skip-ms MS]\n"
      "                 [--hz HZ] RECORD\n"
      "       put_floor --describe [--skip-ms MS] RECORD";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool valued = i + 1 < argc;
    if (arg == "--how" && valued) {
      options.how = argv[++i];
    } else if (arg == "--sync" && valued) {
      options.sync = argv[++i];
    } else if (arg == "--skip-ms" && valued) {
      options.skipMs = std::atof(argv[++i]);
    } else if (arg == "--split" && valued) {
      options.split = std::atoi(argv[++i]);
    } else if (arg == "--rewrite") {
      options.rewrite = true;
    } else if (arg == "--describe") {
      options.describe = true;
    } else if (arg == "--hz" && valued) {
      options.hz = std::atof(argv[++i]);
    } else if (options.record.empty() && !arg.starts_with("--")) {
      options.record = arg;
    } else {
      Fail(usage);
    }
  }
  if (options.record.empty() || (options.how != "put" && options.how != "pixmap") ||
      (options.sync != "none" && options.sync != "frame" && options.sync != "end" &&
       options.sync != "recorded") || !(options.hz > 0) || options.split < 1 ||
      (options.rewrite && options.how != "put") ||
      !(options.skipMs >= 0))
    Fail(usage);
  return options;
}

// A full-screen window that no window manager handles, black, the pointer
// hidden over it; mapped and on screen when this returns.
Window ShowWindow(Display* display) {
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(display, screen);
  attributes.override_redirect = True;
  attributes.event_mask = StructureNotifyMask;
  const Window window = XCreateWindow(display, root, 0, 0, static_cast<unsigned>(DisplayWidth(display, screen)),
                                      static_cast<unsigned>(DisplayHeight(display, screen)), 0, CopyFromParent,
                                      InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask,
                                      &attributes);
  static const char kNoPixels[1] = {0};
  const Pixmap empty = XCreateBitmapFromData(display, root, kNoPixels, 1, 1);
  XColor black{};
  XDefineCursor(display, window, XCreatePixmapCursor(display, empty, empty, &black, &black, 0, 0));
  XFreePixmap(display, empty);
  XMapWindow(display, window);
  for (XEvent event{}; event.type != MapNotify;) XWindowEvent(display, window, StructureNotifyMask, &event);
  return window;
}

void Describe(const Record& record) {
  double rectangles = 0, pixels = 0, syncs = 0, changed = 0;
  bool known = true;
  for (const Frame& frame : record.frames) {
    for (const Step& s : frame) {
      if (s.sync) {
        ++syncs;
      } else {
        ++rectangles;
        pixels += static_cast<double>(s.width) * s.height;
        changed += static_cast<double>(s.changed);
        known = known && s.changed >= 0;
      }
    }
  }
  const auto frames = static_cast<double>(record.frames.size());
  const std::string changedText = known ? std::to_string(changed / frames) : "null";
  std::printf("{\"frames\": %zu, \"rectangles_per_frame\": %.2f, \"pixels_per_frame\": %.1f, "
              "\"changed_pixels_per_frame\": %s, \"syncs_per_frame\": %.3f, \"segment_bytes\": %lld}\n",
              record.frames.size(), rectangles / frames, pixels / frames, changedText.c_str(), syncs / frames,
              static_cast<long long>(record.segmentBytes));
}

// Rows [top, top + rows) of the step's rectangle: copied from the shared
// pixmap source where there is one, else put from the segment where the
// program had its pixels.
void Put(Display* display, Window window, GC gc, Pixmap source, XShmSegmentInfo& shm, Visual* visual, int depth,
         const Step& s, int top, int rows) {
  if (source != 0) {
    XCopyArea(display, source, window, gc, s.dstX, s.dstY + top, static_cast<unsigned>(s.width),
              static_cast<unsigned>(rows), s.dstX, s.dstY + top);
    return;
  }
  XImage image{};
  image.width = s.bytesPerLine / 4;
  image.height = s.srcY + s.height;
  image.format = ZPixmap;
  image.data = shm.shmaddr + s.offset;
  image.byte_order = LSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = LSBFirst;
  image.bitmap_pad = 32;
  image.depth = depth;
  image.bytes_per_line = s.bytesPerLine;
  image.bits_per_pixel = 32;
  image.red_mask = visual->red_mask;
  image.green_mask = visual->green_mask;
  image.blue_mask = visual->blue_mask;
  XInitImage(&image);
  image.obdata = reinterpret_cast<char*>(&shm);
  XShmPutImage(display, window, gc, &image, s.srcX, s.srcY + top, s.dstX, s.dstY + top,
               static_cast<unsigned>(s.width), static_cast<unsigned>(rows), False);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  const Record record = Read(options.record, static_cast<std::int64_t>(options.skipMs * 1000));
  if (options.describe) {
    Describe(record);
    return 0;
  }

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) Fail("cannot open the display");
  int major = 0, minor = 0;
  Bool sharedPixmaps = False;
  if (!XShmQueryVersion(display, &major, &minor, &sharedPixmaps)) Fail("the X server has no MIT-SHM");
  const int screen = DefaultScreen(display);
  const int depth = DefaultDepth(display, screen);
  const int screenWidth = DisplayWidth(display, screen);
  const int screenHeight = DisplayHeight(display, screen);
  for (const Frame& frame : record.frames)
    for (const Step& s : frame)
      if (!s.sync && (s.dstX + s.width > screenWidth || s.dstY + s.height > screenHeight))
        Fail("the record's rectangles do not fit this screen");
  int formatCount = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &formatCount);
  int bitsPerPixel = 0;
  for (int i = 0; i < formatCount; ++i)
    if (formats[i].depth == depth) bitsPerPixel = formats[i].bits_per_pixel;
  if (formats != nullptr) XFree(formats);
  if (bitsPerPixel != 32) Fail("the screen's pixels are not 32 bits (the records are)");
  const bool pixmap = options.how == "pixmap";
  if (pixmap && (!sharedPixmaps || XShmPixmapFormat(display) != ZPixmap)) Fail("the X server has no shared pixmaps");

  const std::int64_t segmentBytes =
      pixmap ? std::int64_t{screenWidth} * screenHeight * 4 : record.segmentBytes;
  XShmSegmentInfo shm{};
  shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(segmentBytes), IPC_CREAT | 0600);
  if (shm.shmid < 0) Fail("shmget failed");
  shm.shmaddr = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  shmctl(shm.shmid, IPC_RMID, nullptr);
  if (shm.shmaddr == reinterpret_cast<char*>(-1)) Fail("shmat failed");
  // A shared pixmap is the server's to draw in too: it must be writable.
  shm.readOnly = pixmap ? False : True;
  // The pixels, prepared once: grey, never black, so that a screenshot sees
  // the first frame.
  auto* pixels = reinterpret_cast<std::uint32_t*>(shm.shmaddr);
  for (std::int64_t i = 0; i < segmentBytes / 4; ++i) pixels[i] = 0x00808080u + static_cast<std::uint32_t>(i & 0x3f);
  // What --rewrite copies from: the same pixels, in memory of this program's own.
  std::vector<char> prepared;
  if (options.rewrite) prepared.assign(shm.shmaddr, shm.shmaddr + segmentBytes);
  if (!XShmAttach(display, &shm)) Fail("XShmAttach failed");

  const Window window = ShowWindow(display);
  Visual* visual = DefaultVisual(display, screen);
  // No NoExpose event for each copy: nothing here would read them.
  XGCValues values{};
  values.graphics_exposures = False;
  const GC gc = XCreateGC(display, window, GCGraphicsExposures, &values);
  Pixmap source = 0;
  if (pixmap) {
    source = XShmCreatePixmap(display, window, shm.shmaddr, &shm, static_cast<unsigned>(screenWidth),
                              static_cast<unsigned>(screenHeight), static_cast<unsigned>(depth));
  }
  XSync(display, False);

  std::signal(SIGTERM, Stop);
  std::signal(SIGINT, Stop);
  const std::int64_t periodNs = static_cast<std::int64_t>(1e9 / options.hz);
  std::int64_t next = NowNs();
  long sent = 0;
  long late = 0;
  for (std::size_t f = 0; !stopping; f = (f + 1) % record.frames.size()) {
    const timespec at{static_cast<time_t>(next / 1'000'000'000), static_cast<long>(next % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0 && !stopping) {
    }
    if (stopping) break;
    if (options.sync == "frame") XSync(display, False);
    for (const Step& s : record.frames[f]) {
      if (s.sync) {
        if (options.sync == "recorded") XSync(display, False);
        continue;
      }
      if (options.rewrite) {
        for (int r = s.srcY; r < s.srcY + s.height; ++r) {
          const std::int64_t at = s.offset + std::int64_t{r} * s.bytesPerLine + std::int64_t{s.srcX} * 4;
          std::memcpy(shm.shmaddr + at, prepared.data() + at, static_cast<std::size_t>(s.width) * 4);
        }
      }
      for (int k = 0; k < options.split; ++k) {
        const int top = s.height * k / options.split;
        const int rows = s.height * (k + 1) / options.split - top;
        if (rows > 0) Put(display, window, gc, pixmap ? source : 0, shm, visual, depth, s, top, rows);
      }
    }
    if (options.sync == "end") {
      XSync(display, False);
    } else {
      XFlush(display);
    }
    ++sent;
    next += periodNs;
    const std::int64_t now = NowNs();
    if (now > next) {
      // Behind by more than a frame: counted, and the pace starts again from
      // now rather than sending the missed frames at once.
      ++late;
      next = now;
    }
  }
  std::fprintf(stderr, "put_floor: %ld frames sent, %ld late\n", sent, late);
  XShmDetach(display, &shm);
  XCloseDisplay(display);
  shmdt(shm.shmaddr);
  return 0;
}
