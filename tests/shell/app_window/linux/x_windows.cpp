/*
 * Finds the named children of the X root window and can ask them to close. Both public functions
 * pass a visitor to one walk, which opens its own connection and closes it afterwards, so a
 * display or window handle must not be kept beyond the visit. Without a reachable display nothing
 * is visited: the list is empty and no window is asked.
 */
#include "shell/app_window/linux/x_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <functional>

namespace orvane::test {

namespace {

// Prefers the UTF-8 name and falls back to the older WM_NAME when that is missing, empty or of
// another type. The length 1024 counts 32-bit units, so up to 4096 bytes are read. Xlib allocates
// both values, hence the XFree calls.
std::string nameOf(Display* display, ::Window window) {
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = nullptr;
  std::string name;
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &value) == Success &&
      value != nullptr && count > 0) {
    name.assign(reinterpret_cast<char*>(value), count);
  }
  if (value) XFree(value);
  if (!name.empty()) return name;
  char* plain = nullptr;
  if (XFetchName(display, window, &plain) && plain != nullptr) {
    name = plain;
    XFree(plain);
  }
  return name;
}

// Calls `visit` with each top-level window and its name, lowest first.
void eachWindow(const std::function<void(Display*, ::Window, const std::string&)>& visit) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  // XQueryTree lists the children in stacking order, the lowest first.
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      const std::string name = nameOf(display, children[i]);
      if (!name.empty()) visit(display, children[i], name);
    }
  }
  if (children) XFree(children);
  // Pushes out the events a visitor has sent and waits until the server has processed them.
  XSync(display, False);
  XCloseDisplay(display);
}

}  // namespace

std::vector<std::string> WindowNamesFromBottom() {
  std::vector<std::string> names;
  eachWindow([&](Display*, ::Window, const std::string& name) { names.push_back(name); });
  return names;
}

bool CloseWindowNamed(const std::string& name) {
  bool asked = false;
  eachWindow([&](Display* display, ::Window window, const std::string& found) {
    if (found != name) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 means the data is read as longs: first the protocol asked for, then the time. With
    // an empty event mask the event goes to the client that created the window.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    asked = true;
  });
  return asked;
}

}  // namespace orvane::test
