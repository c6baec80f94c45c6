/*
 * Plays a minimal window manager on its own connection. The constructor claims the root window's
 * redirection, announces itself through a check window and only then starts the thread, which
 * answers map and configure requests and records activations under the mutex. The destructor wakes
 * that thread through a pipe and joins it before it touches the display again.
 */
#include "stand_in_window_manager.h"

#include <X11/Xatom.h>
#include <poll.h>
#include <unistd.h>

namespace platform::x11::testing {
namespace {

// An Xlib error handler gets no user data, so the refusal is passed to the constructor through
// this flag.
std::atomic<bool> anotherManager{false};

int NoteRedirectRefused(Display*, XErrorEvent*) {
  anotherManager = true;
  return 0;
}

}  // namespace

StandInWindowManager::StandInWindowManager(const std::string& server, std::chrono::milliseconds mapDelay)
    : mapDelay_(mapDelay) {
  display_ = XOpenDisplay(server.c_str());
  if (!display_ || pipe(stop_) != 0) return;
  const Window root = DefaultRootWindow(display_);
  anotherManager = false;
  XErrorHandler previous = XSetErrorHandler(NoteRedirectRefused);
  // The server lets one client at a time redirect the root's children and answers another with
  // BadAccess. That error arrives asynchronously, hence the XSync before the old handler returns
  // and the flag is read.
  XSelectInput(display_, root, SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(display_, False);
  XSetErrorHandler(previous);
  redirected_ = !anotherManager;
  check_ = XCreateSimpleWindow(display_, root, -10, -10, 1, 1, 0, 0, 0);
  XChangeProperty(display_, root, XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&check_), 1);
  // The convention wants the property on the check window as well, naming itself, so that clients
  // can tell a live manager from a stale root property.
  XChangeProperty(display_, check_, XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&check_), 1);
  XSync(display_, False);
  thread_ = std::thread([this] { Run(); });
}

StandInWindowManager::~StandInWindowManager() {
  if (thread_.joinable()) {
    (void)!write(stop_[1], "x", 1);
    thread_.join();
  }
  if (display_) {
    XDeleteProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False));
    if (check_) XDestroyWindow(display_, check_);
    XCloseDisplay(display_);
  }
  for (int fd : stop_)
    if (fd >= 0) close(fd);
}

std::vector<Window> StandInWindowManager::ActivationsAsked() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return activations_;
}

void StandInWindowManager::Run() {
  const Atom activeWindow = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
  pollfd sources[2] = {{ConnectionNumber(display_), POLLIN, 0}, {stop_[0], POLLIN, 0}};
  for (;;) {
    // Xlib may already have read events into its queue, where poll cannot see them, so the queue
    // is emptied before waiting. The stop byte is therefore noticed only once no event is pending.
    if (XPending(display_) == 0) {
      poll(sources, 2, -1);
      if (sources[1].revents) return;
      continue;
    }
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == MapRequest) {
      std::this_thread::sleep_for(mapDelay_);
      XMapWindow(display_, event.xmaprequest.window);
      XSync(display_, False);
    } else if (event.type == ConfigureRequest) {
      const XConfigureRequestEvent& request = event.xconfigurerequest;
      XWindowChanges changes{request.x, request.y, request.width, request.height, request.border_width,
                             request.above, request.detail};
      XConfigureWindow(display_, request.window, static_cast<unsigned>(request.value_mask), &changes);
    } else if (event.type == ClientMessage && event.xclient.message_type == activeWindow) {
      std::lock_guard<std::mutex> lock(mutex_);
      activations_.push_back(event.xclient.window);
    }
  }
}

}  // namespace platform::x11::testing
