/*
 * Runs a message box on a worker thread and drives it over a second X connection. ShownBox gives
 * its display to the thread, whose result reaches AnswerWithin through a promise and a shared
 * future. Desktop finds windows by title, reads their properties and geometry, and injects keys,
 * clicks and client messages. A test first waits for the box to be focused, then sends input, then
 * asks for the answer. The box has to be answered or interrupted before a ShownBox is destroyed,
 * since its destructor joins the thread.
 */
#include "message_box_harness.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>

#include <cstring>

namespace platform::x11::testing {

ShownBox::ShownBox(Display* display, std::string text, std::string caption, UINT style, Window owner,
                   int interruptFd)
    : text_(std::move(text)), caption_(std::move(caption)), future_(answer_.get_future().share()) {
  // Started last, when the strings and the future exist: the request holds raw pointers into text_
  // and caption_, which stay valid because the destructor joins before the members go.
  thread_ = std::thread([this, display, style, owner, interruptFd] {
    MessageBoxRequest request;
    request.text = text_.c_str();
    request.caption = caption_.c_str();
    request.style = style;
    request.owner = owner;
    answer_.set_value(ShowMessageBox(display, request, interruptFd));
  });
}

ShownBox::~ShownBox() { thread_.join(); }

std::optional<int> ShownBox::AnswerWithin(std::chrono::milliseconds time) {
  // A timeout takes nothing away, and a shared future can be read repeatedly, so a test may ask
  // again after either outcome.
  if (future_.wait_for(time) != std::future_status::ready) return std::nullopt;
  return future_.get();
}

Window Desktop::TopLevelNamed(const std::string& name) const {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return 0;
  // XQueryTree lists children from bottom to top, so of two viewable windows with one name the
  // lower is returned.
  for (unsigned i = 0; i < count && found == 0; ++i) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    const auto title = Read(children[i], "WM_NAME");
    if (title && std::string(title->bytes.begin(), title->bytes.end()) == name) found = children[i];
  }
  if (children) XFree(children);
  return found;
}

Window Desktop::WaitForFocusedBox(const std::string& name) const {
  // 500 rounds of 10 ms make about 5 s. Focus is required too, because fake keys go to whichever
  // window has it.
  for (int i = 0; i < 500; ++i) {
    const Window box = TopLevelNamed(name);
    if (box != 0 && Focus() == box) return box;
    std::this_thread::sleep_for(10ms);
  }
  return 0;
}

std::optional<Desktop::Property> Desktop::Read(Window window, const char* name) const {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so at most 262144 bytes are read. Success with type None means
  // that the window lacks the property.
  if (XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 65536, False, AnyPropertyType,
                         &type, &format, &count, &after, &data) != Success ||
      type == None) {
    if (data) XFree(data);
    return std::nullopt;
  }
  Property property;
  char* typeName = XGetAtomName(display_, type);
  property.type = typeName ? typeName : "";
  if (typeName) XFree(typeName);
  property.format = format;
  // Xlib hands format-32 items over as longs.
  const std::size_t itemSize = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
  property.bytes.assign(data, data + count * itemSize);
  XFree(data);
  return property;
}

std::vector<unsigned long> Desktop::Property::Items() const {
  std::vector<unsigned long> items(bytes.size() / sizeof(long));
  if (!items.empty()) std::memcpy(items.data(), bytes.data(), items.size() * sizeof(long));
  return items;
}

Geometry Desktop::GeometryOf(Window window) const {
  XWindowAttributes attributes{};
  Geometry geometry;
  if (!XGetWindowAttributes(display_, window, &attributes)) return geometry;
  Window child = 0;
  // The attributes' own x and y are relative to the parent, which may be a manager's frame, so the
  // window's corner is translated to the root instead.
  XTranslateCoordinates(display_, window, attributes.root, 0, 0, &geometry.x, &geometry.y, &child);
  geometry.width = attributes.width;
  geometry.height = attributes.height;
  return geometry;
}

Window Desktop::Focus() const {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  return focus;
}

void Desktop::Key(unsigned long keysym) const {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XSync(display_, False);
}

void Desktop::Press(int rootX, int rootY, unsigned button) const {
  // A fake button event happens wherever the pointer is, so the motion has to come first.
  XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
  XTestFakeButtonEvent(display_, button, True, CurrentTime);
  XSync(display_, False);
}

void Desktop::Release(int rootX, int rootY, unsigned button) const {
  XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
  XTestFakeButtonEvent(display_, button, False, CurrentTime);
  XSync(display_, False);
}

void Desktop::Click(int rootX, int rootY, unsigned button) const {
  Press(rootX, rootY, button);
  Release(rootX, rootY, button);
}

void Desktop::SendProtocol(Window window, const char* protocol) const {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, protocol, False));
  event.xclient.data.l[1] = CurrentTime;
  // An empty mask sends it to the client that made the window: the box.
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

}  // namespace platform::x11::testing
