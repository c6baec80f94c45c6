#include "host/wayland/wayland_host.h"

#include "host/desktop/close_signals.h"
#include "host/desktop/frame_pacing.h"
#include "host/desktop/input_wait.h"
#include "host/single_instance/desktop_key.h"
#include "host/single_instance/window_directory.h"
#include "host/wayland/output_surface.h"
#include "host/wayland/shm_buffer.h"
#include "host/wayland/surface_picture.h"
#include "host/wayland/wayland_message_box.h"
#include "host/wayland/wayland_seat.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace platform::wayland {
namespace {

// How long one wait for input sleeps at most before looking again. Only a
// safety net: every source of input wakes the wait itself.
constexpr int kWaitSafetyNetMs = 250;
// Buffer damage (wl_surface.damage_buffer) came with wl_compositor 4.
constexpr std::uint32_t kBufferDamageVersion = 4;
constexpr char kAppId[] = "quorvalin";
// The input of a message box's window, as the host's window of this id.
constexpr std::uint32_t kBoxWindow = 0xFFFFFFFFu;

[[noreturn]] void EndBecause(const std::string& why) {
  std::fprintf(stderr, "quorvalin: %s\n", why.c_str());
  _exit(0);
}

class WaylandHost final : public Host, private Connection::Listener, private OutputSurface::Listener {
 public:
  explicit WaylandHost(std::unique_ptr<Connection> connection)
      : connection_(std::move(connection)),
        seat_(pending_, [this](wl_surface* surface) { return WindowOf(surface); }),
        directory_(desktop::WindowDirectory::LockFolder(std::getenv("XDG_RUNTIME_DIR"), std::getenv("HOME")),
                   desktop::WaylandDesktopKey(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR"))) {
    desktop::CatchCloseSignals();
    connection_->SetListener(this);
    if (connection_->Seat() != nullptr) {
      seat_.Capabilities(connection_->Seat(), connection_->SeatCapabilities());
    } else {
      std::fprintf(stderr, "quorvalin: the Wayland compositor has no seat: no keyboard or pointer can end the "
                           "saver until one comes\n");
    }
    if (connection_->Compositor() == nullptr || connection_->Shm() == nullptr ||
        (connection_->WmBase() == nullptr && connection_->LayerShell() == nullptr))
      EndBecause("the Wayland compositor offers no surfaces and shared memory to show the saver in");
  }
  ~WaylandHost() override;

  int DesktopWidth() override { return DesktopSize().first; }
  int DesktopHeight() override { return DesktopSize().second; }

  std::uint32_t OpenWindow(const HostWindowRequest& request) override;
  void CloseWindow(std::uint32_t window) override;
  void ShowWindow(std::uint32_t window, bool visible) override;
  void PaintWindow(std::uint32_t window, COLORREF color) override;
  void FocusWindow(std::uint32_t) override {}  // the compositor gives the keyboard (exclusively, to layers)
  void SetCursorVisible(bool visible) override { seat_.SetCursorHidden(!visible); }

  bool PollInput(InputEvent& event) override;
  void WaitForInput() override;

  int ShowMessageBox(std::uint32_t owner, const char* text, const char* caption, UINT style) override;

  bool EnterExclusiveMode(std::uint32_t window, int width, int height) override;
  void LeaveExclusiveMode() override;
  void Present(const std::uint8_t* indices, int width, int height, int pitch,
               const PALETTEENTRY* palette) override;
  void WaitForRefresh() override;
  bool DisplayAvailable() override;

  void AnnounceWindowClass(const char* className) override;
  void WithdrawWindowClass(const char* className) override { directory_.Withdraw(className); }
  bool WindowClassListedElsewhere(const char* className) override { return directory_.ListedElsewhere(className); }

 private:
  struct Cover {
    std::unique_ptr<OutputSurface> surface;
    std::unique_ptr<ShmBuffer> black;
  };
  struct Window {
    bool covering = false;
    bool visible = false;
    bool suppressed = false;  // another process took its class: never shown
    std::string title;
    int width = 0;
    int height = 0;
    COLORREF background = 0;
    std::unique_ptr<OutputSurface> picture;
    std::unique_ptr<SurfacePicture> content;
    std::uint32_t closedOn = 0;  // the output whose compositor closed the picture's surface
    std::vector<Cover> covers;
    std::vector<std::uint32_t> coversRemadeOn;  // outputs whose sunk cover was made again
  };

  // Connection::Listener
  void OutputsChanged() override { arrangeDue_ = true; }
  void SeatCapabilities(wl_seat* seat, std::uint32_t capabilities) override {
    seat_.Capabilities(seat, capabilities);
  }
  void SeatGone() override { seat_.Detach(); }
  // OutputSurface::Listener
  void Configured(OutputSurface& surface) override;
  void FrameDone(OutputSurface&) override {}
  void Closed(OutputSurface& surface) override;
  void Destroying(OutputSurface& surface) override { seat_.Forget(surface.Surface()); }

  std::pair<int, int> DesktopSize() const;
  Window* Find(std::uint32_t window);
  std::uint32_t WindowOf(wl_surface* surface) const;
  void Check(bool working);
  // Sends, reads and acts on what came, waiting at most until deadlineNs.
  void Pump(std::int64_t deadlineNs);
  void AfterEvents();
  void Arrange();
  void Arrange(std::uint32_t id, Window& window);
  void CommitDue(Window& window);
  void RemakeSunkCover(std::uint32_t id, Window& window);

  std::unique_ptr<Connection> connection_;
  std::deque<InputEvent> pending_;
  SeatInput seat_;
  desktop::WindowDirectory directory_;
  std::map<std::uint32_t, Window> windows_;
  std::uint32_t nextId_ = 1;
  std::uint32_t lastOpened_ = 0;
  std::uint32_t exclusive_ = 0;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  bool arrangeDue_ = false;
  MessageBoxWindow* box_ = nullptr;  // the box shown now
  std::int64_t frameOrigin_ = desktop::MonotonicNowNs();
  std::int64_t lastFrame_ = frameOrigin_;
};

WaylandHost::~WaylandHost() {
  windows_.clear();
  seat_.Detach();
  connection_.reset();
  desktop::ReleaseCloseSignals();
}

void WaylandHost::Check(bool working) {
  if (working && connection_->Failure().empty()) return;
  EndBecause("the Wayland compositor is gone: " + connection_->Failure());
}

std::pair<int, int> WaylandHost::DesktopSize() const {
  const std::vector<const Output*> outputs = connection_->Outputs();
  if (outputs.empty()) return {0, 0};
  const Output& first = *outputs.front();
  return {first.width / first.scale, first.height / first.scale};
}

WaylandHost::Window* WaylandHost::Find(std::uint32_t window) {
  auto found = windows_.find(window);
  return found == windows_.end() ? nullptr : &found->second;
}

std::uint32_t WaylandHost::WindowOf(wl_surface* surface) const {
  if (box_ != nullptr && box_->Surface().Surface() == surface) return kBoxWindow;
  for (const auto& [id, window] : windows_) {
    if (window.picture && window.picture->Surface() == surface) return id;
    for (const Cover& cover : window.covers)
      if (cover.surface->Surface() == surface) return id;
  }
  return 0;
}

std::uint32_t WaylandHost::OpenWindow(const HostWindowRequest& request) {
  const auto [desktopWidth, desktopHeight] = DesktopSize();
  Window window;
  window.covering = request.x <= 0 && request.y <= 0 && request.x + request.width >= desktopWidth &&
                    request.y + request.height >= desktopHeight;
  window.title = request.title != nullptr ? request.title : "";
  window.width = std::max(request.width, 1);
  window.height = std::max(request.height, 1);
  window.content = std::make_unique<SurfacePicture>(connection_->Shm());
  const std::uint32_t id = nextId_++;
  windows_.emplace(id, std::move(window));
  lastOpened_ = id;
  return id;
}

void WaylandHost::CloseWindow(std::uint32_t window) {
  if (Find(window) == nullptr) return;
  if (exclusive_ == window) LeaveExclusiveMode();
  windows_.erase(window);
  wl_display_flush(connection_->Display());
}

void WaylandHost::AnnounceWindowClass(const char* className) {
  if (directory_.Announce(className) || lastOpened_ == 0) return;
  // Another start got there first: this window stays unseen and closes, so
  // exactly one remains.
  if (Window* window = Find(lastOpened_)) window->suppressed = true;
  pending_.push_back(InputEvent::Of(InputEvent::Kind::CloseRequest, lastOpened_));
}

void WaylandHost::ShowWindow(std::uint32_t id, bool visible) {
  Window* window = Find(id);
  if (window == nullptr || window->suppressed) return;
  window->visible = visible;
  Arrange(id, *window);
  AfterEvents();
}

void WaylandHost::PaintWindow(std::uint32_t id, COLORREF color) {
  Window* window = Find(id);
  if (window == nullptr) return;
  window->background = color;
  window->content->SetBackground(color);
  CommitDue(*window);
}

// The window's surfaces as the outputs are now: the picture on the first
// output, a black cover on each other one; none while hidden.
void WaylandHost::Arrange(std::uint32_t id, Window& window) {
  (void)id;
  if (!window.visible) {
    window.picture.reset();
    window.covers.clear();
    window.coversRemadeOn.clear();
    return;
  }
  const std::vector<const Output*> outputs = connection_->Outputs();
  if (!window.covering) {
    if (!window.picture)
      window.picture = std::make_unique<OutputSurface>(*connection_, nullptr, window.width, window.height,
                                                       window.title, kAppId, static_cast<OutputSurface::Listener&>(*this));
    return;
  }
  const Output* first = outputs.empty() ? nullptr : outputs.front();
  if (window.picture && (first == nullptr || window.picture->OutputName() != first->name)) window.picture.reset();
  if (!window.picture && first != nullptr && first->name != window.closedOn) {
    window.picture = std::make_unique<OutputSurface>(*connection_, first, 0, 0, window.title, kAppId, static_cast<OutputSurface::Listener&>(*this));
    window.closedOn = 0;
  }
  // Covers of outputs gone, or of the one the picture is on now, go.
  auto& covers = window.covers;
  for (auto cover = covers.begin(); cover != covers.end();) {
    const std::uint32_t on = cover->surface->OutputName();
    const bool kept = std::any_of(outputs.begin() + (outputs.empty() ? 0 : 1), outputs.end(),
                                  [on](const Output* o) { return o->name == on; });
    cover = kept ? cover + 1 : covers.erase(cover);
  }
  for (std::size_t i = 1; i < outputs.size(); ++i) {
    const std::uint32_t on = outputs[i]->name;
    if (std::any_of(covers.begin(), covers.end(), [on](const Cover& c) { return c.surface->OutputName() == on; }))
      continue;
    Cover cover;
    cover.surface = std::make_unique<OutputSurface>(*connection_, outputs[i], 0, 0, window.title, kAppId, static_cast<OutputSurface::Listener&>(*this));
    covers.push_back(std::move(cover));
  }
}

void WaylandHost::Arrange() {
  arrangeDue_ = false;
  for (auto& [id, window] : windows_) Arrange(id, window);
}

void WaylandHost::Configured(OutputSurface& surface) {
  if (box_ != nullptr && &box_->Surface() == &surface) return;  // shown by the box's wait
  for (auto& [id, window] : windows_) {
    if (window.picture.get() == &surface) {
      window.content->Resize(surface.BufferWidth(), surface.BufferHeight());
      return;
    }
    for (Cover& cover : window.covers) {
      if (cover.surface.get() != &surface) continue;
      // A new buffer's pixels are 0: black, never written.
      std::unique_ptr<ShmBuffer> black =
          ShmBuffer::Make(connection_->Shm(), surface.BufferWidth(), surface.BufferHeight());
      if (!black) return;
      wl_surface_attach(surface.Surface(), black->Buffer(), 0, 0);
      wl_surface_damage(surface.Surface(), 0, 0, 1 << 30, 1 << 30);
      wl_surface_commit(surface.Surface());
      black->Attached();
      cover.black = std::move(black);
      return;
    }
  }
}

void WaylandHost::Closed(OutputSurface& surface) {
  if (box_ != nullptr && &box_->Surface() == &surface) {
    // The desktop's close button answers the box.
    pending_.push_back(InputEvent::Of(InputEvent::Kind::CloseRequest, kBoxWindow));
    return;
  }
  for (auto& [id, window] : windows_) {
    if (window.picture.get() == &surface) {
      if (!surface.Layered()) {
        // The desktop asks the window to close (a toplevel's close).
        pending_.push_back(InputEvent::Of(InputEvent::Kind::CloseRequest, id));
        return;
      }
      // A layer surface closed with its output, or refused there: shown
      // again where the first output is then, not on that one.
      window.closedOn = surface.OutputName();
      arrangeDue_ = true;
      return;
    }
    for (Cover& cover : window.covers) {
      if (cover.surface.get() == &surface) arrangeDue_ = true;
    }
  }
}

// Where the desktop stacks our full-screen toplevels itself (no layer
// shell), activating one of them may sink the others on the output under
// the pointer below its panels: weston 14 does so, and the picture, shown
// after the covers, is activated last. A cover the pointer is on while the
// keyboard went to another of the window's surfaces is such a cover; it is
// made again, once an output, to be the one activated last there. The
// pointer stays where it is while the saver runs (moving it ends the
// saver), so its enter says where it is.
void WaylandHost::RemakeSunkCover(std::uint32_t id, Window& window) {
  wl_surface* pointer = seat_.PointerSurface();
  wl_surface* keyboard = seat_.KeyboardSurface();
  if (pointer == nullptr || keyboard == nullptr || pointer == keyboard || WindowOf(keyboard) != id) return;
  auto& covers = window.covers;
  const auto sunk = std::find_if(covers.begin(), covers.end(), [pointer](const Cover& cover) {
    return cover.surface->Surface() == pointer && !cover.surface->Layered();
  });
  if (sunk == covers.end()) return;
  const std::uint32_t on = sunk->surface->OutputName();
  auto& remade = window.coversRemadeOn;
  if (std::find(remade.begin(), remade.end(), on) != remade.end()) return;
  remade.push_back(on);
  covers.erase(sunk);
  arrangeDue_ = true;
}

void WaylandHost::CommitDue(Window& window) {
  OutputSurface* surface = window.picture.get();
  if (surface == nullptr || !surface->Configured() || !surface->Gate().Open() || !window.content->Due()) return;
  const bool bufferDamage = connection_->CompositorVersion() >= kBufferDamageVersion;
  if (window.content->Attach(surface->Surface(), bufferDamage, surface->Scale())) surface->Commit();
}

void WaylandHost::AfterEvents() {
  // A closed picture surface is dropped here, outside its own event.
  for (auto& [id, window] : windows_) {
    if (window.closedOn != 0 && window.picture && window.picture->OutputName() == window.closedOn) {
      window.picture.reset();
      arrangeDue_ = true;
    }
    if (window.covering && window.visible) RemakeSunkCover(id, window);
  }
  if (arrangeDue_) Arrange();
  seat_.FollowFocus(desktop::MonotonicNowNs());
  for (auto& [id, window] : windows_) CommitDue(window);
  wl_display_flush(connection_->Display());
}

void WaylandHost::Pump(std::int64_t deadlineNs) {
  Check(connection_->WaitAndRead(std::min(deadlineNs, seat_.FocusDeadline())));
  AfterEvents();
}

bool WaylandHost::PollInput(InputEvent& event) {
  if (pending_.empty()) {
    if (desktop::TakeCloseSignal()) pending_.push_back(InputEvent::Of(InputEvent::Kind::CloseRequest, 0));
    Pump(0);
  }
  if (pending_.empty()) return false;
  event = pending_.front();
  pending_.pop_front();
  return true;
}

void WaylandHost::WaitForInput() {
  for (;;) {
    if (desktop::TakeCloseSignal()) pending_.push_back(InputEvent::Of(InputEvent::Kind::CloseRequest, 0));
    if (!pending_.empty()) return;
    Pump(desktop::DeadlineInMs(kWaitSafetyNetMs));
  }
}

int WaylandHost::ShowMessageBox(std::uint32_t, const char* text, const char* caption, UINT style) {
  const auto [maxWidth, maxHeight] = DesktopSize();
  std::optional<message_box::MessageBoxPicture> picture =
      message_box::DrawMessageBox(text, caption, style, false, maxWidth, maxHeight);
  if (!picture) {
    message_box::ReportNoFontForMessageBox(caption);
    return 0;
  }
  const std::size_t before = pending_.size();
  // Over a cover of the desktop, the box goes above it.
  const Output* over = nullptr;
  for (const auto& [id, window] : windows_)
    if (window.covering && window.visible && !connection_->Outputs().empty()) over = connection_->Outputs().front();
  MessageBoxWindow box(*connection_, over, std::move(*picture), caption != nullptr ? caption : "",
                       static_cast<OutputSurface::Listener&>(*this));
  box_ = &box;
  message_box::MessageBoxAnswerRule rule;
  int answer = 0;
  while (answer == 0) {
    // A close signal ends the box unanswered; the program takes it next.
    if (desktop::TakeCloseSignal()) {
      pending_.push_back(InputEvent::Of(InputEvent::Kind::CloseRequest, 0));
      break;
    }
    Pump(desktop::DeadlineInMs(kWaitSafetyNetMs));
    box.Show();
    for (auto event = pending_.begin(); event != pending_.end() && answer == 0;) {
      if (event->window != kBoxWindow) {
        ++event;
        continue;
      }
      const bool pressed = rule.OkPressed();
      answer = rule.Take(box.Picture(), *event);
      event = pending_.erase(event);
      if (answer == 0 && rule.OkPressed() != pressed) {
        if (auto again = message_box::DrawMessageBox(text, caption, style, rule.OkPressed(), maxWidth, maxHeight))
          box.Redraw(std::move(*again));
      }
    }
  }
  box_ = nullptr;
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                [](const InputEvent& event) { return event.window == kBoxWindow; }),
                 pending_.end());
  wl_display_flush(connection_->Display());
  message_box::DropFocusChangesAfter(pending_, before);
  return answer;
}

bool WaylandHost::EnterExclusiveMode(std::uint32_t id, int width, int height) {
  Window* window = Find(id);
  if (window == nullptr || width <= 0 || height <= 0) return false;
  if (exclusive_ != 0 && exclusive_ != id) LeaveExclusiveMode();
  exclusive_ = id;
  frameWidth_ = width;
  frameHeight_ = height;
  window->content->StartFrames(width, height);
  frameOrigin_ = desktop::MonotonicNowNs();
  lastFrame_ = frameOrigin_;
  CommitDue(*window);
  return true;
}

void WaylandHost::LeaveExclusiveMode() {
  Window* window = Find(exclusive_);
  exclusive_ = 0;
  if (window == nullptr) return;
  // The window shows its own background again, as before the mode.
  window->content->StopFrames();
  CommitDue(*window);
  wl_display_flush(connection_->Display());
}

void WaylandHost::Present(const std::uint8_t* indices, int width, int height, int pitch,
                          const PALETTEENTRY* palette) {
  Window* window = Find(exclusive_);
  if (window == nullptr || indices == nullptr || palette == nullptr) return;
  if (width != frameWidth_ || height != frameHeight_ || pitch < width) return;
  window->content->Take(indices, pitch, palette);
  CommitDue(*window);
  wl_display_flush(connection_->Display());
}

void WaylandHost::WaitForRefresh() {
  // The platform's 60 frames a second, whatever the outputs' refresh: the
  // compositor's frame callbacks decide which of them are committed.
  lastFrame_ = desktop::NextFrameAfter(frameOrigin_, desktop::kFramePeriodNs, lastFrame_, desktop::MonotonicNowNs());
  while (desktop::MonotonicNowNs() < lastFrame_) {
    Pump(lastFrame_);
    // A close signal is the program's to take at once.
    if (connection_->SignalWaiting()) return;
  }
}

// The frame goes into the surface's own buffers: only hiding the window
// loses the display.
bool WaylandHost::DisplayAvailable() {
  Window* window = Find(exclusive_);
  if (window == nullptr) return true;
  return window->suppressed || window->visible;
}

}  // namespace

std::unique_ptr<Host> CreateWaylandHost(std::unique_ptr<Connection> connection) {
  return std::make_unique<WaylandHost>(std::move(connection));
}

}  // namespace platform::wayland
