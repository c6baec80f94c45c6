/*
 * Plays the desktop entirely in memory: calls from the program change plain records, and the test
 * reads those records or changes the settings behind the answers. Input travels through one queue,
 * filled by PushInput and emptied by PollInput, with handlers that get a chance to push when the
 * queue is found empty. Windows and message boxes are kept for the host's whole life, while frames
 * are dropped oldest first beyond a limit. Handlers run inside the call that triggers them, so
 * they can act on the host in the middle of it.
 */
#include "host/memory/memory_host.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "host/class_name.h"

namespace platform {
namespace {

// Class names compare as USER compares them (class_name.h).
bool SameName(const std::string& a, const char* b) { return SameClassName(a.c_str(), b); }

bool Contains(const std::vector<std::string>& names, const char* name) {
  return std::any_of(names.begin(), names.end(), [name](const std::string& n) { return SameName(n, name); });
}

void Remove(std::vector<std::string>& names, const char* name) {
  std::erase_if(names, [name](const std::string& n) { return SameName(n, name); });
}

}  // namespace

int MemoryHost::DesktopWidth() { return desktopWidth_; }
int MemoryHost::DesktopHeight() { return desktopHeight_; }

std::uint32_t MemoryHost::OpenWindow(const HostWindowRequest& request) {
  if (!canOpenWindows_) return 0;
  WindowRecord record;
  // Ids count up from 1, which leaves 0 free to mean failure or no window.
  record.id = nextWindowId_++;
  record.title = request.title ? request.title : "";
  record.className = request.className ? request.className : "";
  record.x = request.x;
  record.y = request.y;
  record.width = request.width;
  record.height = request.height;
  windows_.push_back(record);
  return record.id;
}

// The pointer leads into windows_, so it holds only until the next OpenWindow, which may move the
// records. Closed windows are found too; callers check open themselves.
MemoryHost::WindowRecord* MemoryHost::Find(std::uint32_t id) {
  for (WindowRecord& record : windows_) {
    if (record.id == id) return &record;
  }
  return nullptr;
}

const MemoryHost::WindowRecord* MemoryHost::WindowById(std::uint32_t id) const {
  return const_cast<MemoryHost*>(this)->Find(id);
}

void MemoryHost::CloseWindow(std::uint32_t window) {
  if (WindowRecord* record = Find(window)) {
    // The record stays in windows_ so that a test can still read the title, size and paint count
    // of a closed window.
    record->open = false;
    record->visible = false;
    record->focused = false;
  }
  if (exclusiveWindow_ == window) exclusiveWindow_ = 0;
}

void MemoryHost::ShowWindow(std::uint32_t window, bool visible) {
  if (WindowRecord* record = Find(window); record && record->open) record->visible = visible;
}

void MemoryHost::PaintWindow(std::uint32_t window, COLORREF color) {
  if (WindowRecord* record = Find(window); record && record->open) {
    record->paintedColor = color;
    ++record->paintCount;
  }
}

void MemoryHost::FocusWindow(std::uint32_t window) {
  // One pass both gives and takes the focus, so at most one window has it. An unknown or closed id
  // leaves none focused.
  for (WindowRecord& record : windows_) record.focused = record.open && record.id == window;
}

void MemoryHost::SetCursorVisible(bool visible) { cursorVisible_ = visible; }

bool MemoryHost::PollInput(InputEvent& event) {
  // The queue is tested again afterwards because the handler may have pushed an event, which this
  // same call then delivers.
  if (input_.empty() && pollingHandler_) pollingHandler_();
  if (input_.empty()) return false;
  event = input_.front();
  input_.pop_front();
  return true;
}

void MemoryHost::WaitForInput() {
  if (input_.empty() && waitingHandler_) waitingHandler_();
  ++waits_;
  // Input already queued, or pushed by the handler just now, makes this an ordinary wait that does
  // not count as idle.
  if (!input_.empty()) return;
  // Only PushInput resets this count, so 1000 idle waits in a row return and the next one throws.
  if (++idleWaitsInARow_ > kMaxIdleWaits) {
    throw std::runtime_error("the program keeps waiting for input that the test never pushes");
  }
}

int MemoryHost::ShowMessageBox(std::uint32_t owner, const char* text, const char* caption, UINT style) {
  MessageBoxRecord record;
  record.owner = owner;
  record.text = text ? text : "";
  record.caption = caption ? caption : "";
  record.style = style;
  record.answer = messageBoxAnswer_;
  boxes_.push_back(record);
  // The box is stored first, so a handler that reads MessageBoxes() already finds it there.
  if (messageBoxHandler_) messageBoxHandler_(boxes_.back());
  return messageBoxAnswer_;
}

bool MemoryHost::EnterExclusiveMode(std::uint32_t window, int width, int height) {
  const WindowRecord* record = Find(window);
  // A refusal comes before any field changes, so an exclusive mode entered earlier stays in force.
  if (!canEnterExclusiveMode_ || !record || !record->open) return false;
  exclusiveWindow_ = window;
  exclusiveWidth_ = width;
  exclusiveHeight_ = height;
  return true;
}

void MemoryHost::LeaveExclusiveMode() {
  exclusiveWindow_ = 0;
  exclusiveWidth_ = 0;
  exclusiveHeight_ = 0;
}

void MemoryHost::Present(const std::uint8_t* indices, int width, int height, int pitch,
                         const PALETTEENTRY* palette) {
  ++presentCount_;
  Frame frame;
  // Without usable pixels the frame stays 0 x 0 but is still counted and stored.
  if (indices && width > 0 && height > 0) {
    frame.width = width;
    frame.height = height;
    frame.indices.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
      // Rows are packed as they are copied: with width 640 and pitch 1024, row 1 is read at offset
      // 1024 and written at 640. The signed offset also allows a negative pitch.
      std::memcpy(&frame.indices[static_cast<std::size_t>(y) * width], indices + static_cast<std::ptrdiff_t>(y) * pitch,
                  static_cast<std::size_t>(width));
    }
  }
  // The caller must supply 256 entries; with no palette the stored one stays all zero.
  if (palette) std::copy(palette, palette + frame.palette.size(), frame.palette.begin());
  frames_.push_back(std::move(frame));
  while (frames_.size() > framesKept_) frames_.pop_front();
}

void MemoryHost::WaitForRefresh() { ++refreshWaits_; }
bool MemoryHost::DisplayAvailable() { return displayAvailable_; }

void MemoryHost::AnnounceWindowClass(const char* className) {
  // A name is held once however often it is announced, so a single withdrawal takes it off.
  if (className && !Contains(announced_, className)) announced_.emplace_back(className);
}

void MemoryHost::WithdrawWindowClass(const char* className) {
  if (className) Remove(announced_, className);
}

bool MemoryHost::WindowClassListedElsewhere(const char* className) {
  // The program's own announcements are not consulted here, so a class it announced itself does
  // not count as listed elsewhere.
  return className && Contains(listedElsewhere_, className);
}

bool MemoryHost::Announced(const std::string& className) const { return Contains(announced_, className.c_str()); }

void MemoryHost::SetDesktopSize(int width, int height) {
  desktopWidth_ = width;
  desktopHeight_ = height;
}

void MemoryHost::SetCanOpenWindows(bool canOpen) { canOpenWindows_ = canOpen; }
void MemoryHost::SetMessageBoxAnswer(int answer) { messageBoxAnswer_ = answer; }
void MemoryHost::SetCanEnterExclusiveMode(bool canEnter) { canEnterExclusiveMode_ = canEnter; }
void MemoryHost::SetDisplayAvailable(bool available) { displayAvailable_ = available; }

void MemoryHost::SetFramesKept(std::size_t count) {
  // Keeping at least one means the frame just presented can always be read back; a lower limit
  // trims the older frames at once.
  framesKept_ = std::max<std::size_t>(count, 1);
  while (frames_.size() > framesKept_) frames_.pop_front();
}

void MemoryHost::ListClassElsewhere(const std::string& className, bool listed) {
  // Removing first keeps a class listed twice from appearing twice, and serves as the whole job
  // when listed is false.
  Remove(listedElsewhere_, className.c_str());
  if (listed) listedElsewhere_.push_back(className);
}

void MemoryHost::PushInput(const InputEvent& event) {
  input_.push_back(event);
  idleWaitsInARow_ = 0;
}

// An empty function switches a handler off, since each is tested before it is called.
void MemoryHost::SetWaitingHandler(std::function<void()> handler) { waitingHandler_ = std::move(handler); }
void MemoryHost::SetPollingHandler(std::function<void()> handler) { pollingHandler_ = std::move(handler); }
void MemoryHost::SetMessageBoxHandler(std::function<void(const MessageBoxRecord&)> handler) {
  messageBoxHandler_ = std::move(handler);
}

std::unique_ptr<Host> CreateMemoryHost() { return std::make_unique<MemoryHost>(); }

}  // namespace platform
