// The in-memory host: windows, input, boxes and frames kept as data, so every
// behaviour of the layer can be driven and read by tests without a display.
//
// Tests reach the installed one through platform::testing::Host() (the test
// controls install a fresh one for every test). Everything runs on the
// calling thread; nothing blocks:
//  - WaitForInput with no input queued first runs the waiting handler (a
//    test's stand-in for the user acting while the program waits), counts the
//    wait and returns. A program that keeps waiting when no input can come
//    would hang on a real desktop; here, after kMaxIdleWaits such waits in a
//    row with no input pushed, WaitForInput throws std::runtime_error so the
//    test fails instead of hanging.
//  - WaitForRefresh returns at once (no pacing); it is counted.
//  - The class directory lists this process's announcements apart from the
//    classes a test lists as shown by another process.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/picture/indexed_frame.h"

namespace platform {

class MemoryHost final : public Host {
 public:
  static constexpr int kDefaultDesktopWidth = 1024;
  static constexpr int kDefaultDesktopHeight = 768;
  static constexpr std::size_t kDefaultFramesKept = 16;
  static constexpr std::size_t kMaxIdleWaits = 1000;

  struct WindowRecord {
    std::uint32_t id = 0;
    std::string title;
    std::string className;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool open = true;
    bool visible = false;
    bool focused = false;
    int paintCount = 0;
    COLORREF paintedColor = CLR_INVALID;  // CLR_INVALID until painted
  };

  struct MessageBoxRecord {
    std::uint32_t owner = 0;
    std::string text;
    std::string caption;
    UINT style = 0;
    int answer = 0;
  };

  // One presented frame.
  using Frame = IndexedFrame;

  // Host
  int DesktopWidth() override;
  int DesktopHeight() override;
  std::uint32_t OpenWindow(const HostWindowRequest& request) override;
  void CloseWindow(std::uint32_t window) override;
  void ShowWindow(std::uint32_t window, bool visible) override;
  void PaintWindow(std::uint32_t window, COLORREF color) override;
  void FocusWindow(std::uint32_t window) override;
  void SetCursorVisible(bool visible) override;
  bool PollInput(InputEvent& event) override;
  void WaitForInput() override;
  int ShowMessageBox(std::uint32_t owner, const char* text, const char* caption, UINT style) override;
  bool EnterExclusiveMode(std::uint32_t window, int width, int height) override;
  void LeaveExclusiveMode() override;
  void Present(const std::uint8_t* indices, int width, int height, int pitch, const PALETTEENTRY* palette) override;
  void WaitForRefresh() override;
  bool DisplayAvailable() override;
  void AnnounceWindowClass(const char* className) override;
  void WithdrawWindowClass(const char* className) override;
  bool WindowClassListedElsewhere(const char* className) override;

  // Settings a test changes before the program runs.
  void SetDesktopSize(int width, int height);
  // false: the host has no display, OpenWindow returns 0.
  void SetCanOpenWindows(bool canOpen);
  // What every later box answers (IDOK at first; 0: the box could not be shown).
  void SetMessageBoxAnswer(int answer);
  void SetCanEnterExclusiveMode(bool canEnter);
  void SetDisplayAvailable(bool available);
  // How many of the latest frames are kept (at least 1).
  void SetFramesKept(std::size_t count);
  // Lists a class as shown by a window of another process, or takes it off.
  void ListClassElsewhere(const std::string& className, bool listed = true);

  // Input, taken by PollInput in the order pushed.
  void PushInput(const InputEvent& event);
  // Runs when WaitForInput finds no input queued; it may push some.
  void SetWaitingHandler(std::function<void()> handler);
  // Runs when PollInput finds no input queued (a program that never waits,
  // rendering in every idle turn, polls); it may push some.
  void SetPollingHandler(std::function<void()> handler);
  // Runs while a box is shown, before it is answered: what the program has
  // done by the time the user reads it.
  void SetMessageBoxHandler(std::function<void(const MessageBoxRecord&)> handler);

  // Records.
  const std::vector<WindowRecord>& Windows() const { return windows_; }  // every window opened, in order
  const WindowRecord* WindowById(std::uint32_t id) const;
  const std::vector<MessageBoxRecord>& MessageBoxes() const { return boxes_; }
  bool CursorVisible() const { return cursorVisible_; }
  std::size_t PendingInput() const { return input_.size(); }
  std::size_t WaitCount() const { return waits_; }
  std::size_t RefreshWaits() const { return refreshWaits_; }
  bool InExclusiveMode() const { return exclusiveWindow_ != 0; }
  std::uint32_t ExclusiveWindow() const { return exclusiveWindow_; }
  int ExclusiveWidth() const { return exclusiveWidth_; }
  int ExclusiveHeight() const { return exclusiveHeight_; }
  // The latest frames, oldest first, and how many were presented in all.
  const std::deque<Frame>& Frames() const { return frames_; }
  std::size_t PresentCount() const { return presentCount_; }
  // Whether this process has announced the class (and not withdrawn it).
  bool Announced(const std::string& className) const;

 private:
  WindowRecord* Find(std::uint32_t id);

  int desktopWidth_ = kDefaultDesktopWidth;
  int desktopHeight_ = kDefaultDesktopHeight;
  bool canOpenWindows_ = true;
  bool canEnterExclusiveMode_ = true;
  bool displayAvailable_ = true;
  int messageBoxAnswer_ = IDOK;
  std::size_t framesKept_ = kDefaultFramesKept;

  std::vector<WindowRecord> windows_;
  std::uint32_t nextWindowId_ = 1;
  std::vector<MessageBoxRecord> boxes_;
  bool cursorVisible_ = true;

  std::deque<InputEvent> input_;
  std::function<void()> waitingHandler_;
  std::function<void()> pollingHandler_;
  std::function<void(const MessageBoxRecord&)> messageBoxHandler_;
  std::size_t waits_ = 0;
  std::size_t idleWaitsInARow_ = 0;

  std::uint32_t exclusiveWindow_ = 0;
  int exclusiveWidth_ = 0;
  int exclusiveHeight_ = 0;
  std::deque<Frame> frames_;
  std::size_t presentCount_ = 0;
  std::size_t refreshWaits_ = 0;

  std::vector<std::string> announced_;
  std::vector<std::string> listedElsewhere_;
};

std::unique_ptr<Host> CreateMemoryHost();

}  // namespace platform
