// Memory the window's pixels are written into for the X server to read
// them from there (MIT-SHM), so that sending a picture costs a copy on the
// server's side only, not a trip through the connection.
//
// The memory must never outlive the program, however it ends (a SIGKILL
// included): a screen saver is started and killed many times a day, and a
// segment left behind stays until the machine restarts. So, in order of
// preference:
//   - a memory file (memfd) whose descriptor is passed over the connection
//     (MIT-SHM 1.2): nothing has a name, the server's mapping goes with the
//     connection and ours with the process;
//   - a System V segment, marked for removal right after our own attach
//     (Linux lets the server attach a segment so marked while we hold it):
//     only a kill between its creation and the mark, two system calls
//     apart, can leave it behind;
//   - nothing shared (a server over the network, or without MIT-SHM): the
//     pixels travel in the requests.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>

namespace platform::x11 {

// The ways memory can be shared with the server, best first.
enum class PixelSharing { kMemoryFile, kSystemV, kNone };

class SharedPixels {
 public:
  // bytes of memory shared with display's server in the best way it offers
  // that is no better than best (tests ask for the lesser ways); nothing
  // shared when it offers none.
  SharedPixels(Display* display, std::size_t bytes, PixelSharing best = PixelSharing::kMemoryFile);
  ~SharedPixels();
  SharedPixels(const SharedPixels&) = delete;
  SharedPixels& operator=(const SharedPixels&) = delete;

  // How the memory is shared now; kNone once Stop()ped or when nothing was.
  PixelSharing Way() const { return way_; }
  // The memory (of the bytes asked for), nullptr when nothing is shared.
  std::uint32_t* Pixels() const { return address_; }
  // Asks the server to draw width x height pixels lying in the memory at
  // pixels onto drawable at (x, y): a ZPixmap of depth, its rows in the
  // server's own layout and padding for that depth, width pixels wide.
  // Sent on XCB's side of the connection, so that pushing it out (Flush)
  // costs a write, where Xlib's flush also reads the connection twice.
  // Only while something is shared.
  void Put(Drawable drawable, GC gc, const std::uint32_t* pixels, int width, int height, int depth, int x, int y);
  // Sends what was Put and is still buffered, without reading anything.
  void Flush();
  // Asks the server a question it answers at once, without waiting for the
  // answer: requests run in order, so once it has come the server has read
  // everything put before it. Sent with the next Flush; the answer then
  // travels while the program sleeps between frames, and is read with the
  // events. Only while something is shared.
  void AskForReading();
  // Waits for the answer to the last AskForReading, unless it has come
  // already: true when there was one to wait for (the server has read all
  // that was put before it), false when none was asked since.
  bool AwaitReading();

  // The server lets go of the memory, then the memory goes: from now on
  // nothing is shared. Waits for the server.
  void Stop();

 private:
  bool AttachMemoryFile();
  bool AttachSystemV();

  Display* display_;
  std::size_t bytes_;
  PixelSharing way_ = PixelSharing::kNone;
  std::uint32_t* address_ = nullptr;  // set exactly while something is shared
  std::uint32_t segmentId_ = 0;  // the server's name for the memory
  bool asked_ = false;  // an AskForReading not yet awaited
  unsigned askedSequence_ = 0;  // its request's number, for its answer
};

}  // namespace platform::x11
