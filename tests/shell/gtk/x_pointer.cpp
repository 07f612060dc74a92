/*
 * Moves and clicks the pointer through XTest on the connection the constructor opens, so windows
 * get the input as if from a device. Each motion or button change ends in XSync, which returns
 * once the server has processed it. Connected() must be true before any other call, as the methods
 * use the connection unchecked.
 */
#include "shell/gtk/x_pointer.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace orvane::test {

XPointer::XPointer() : display_(XOpenDisplay(nullptr)) {}

XPointer::~XPointer() {
  if (display_) XCloseDisplay(display_);
}

void XPointer::MoveTo(int x, int y) {
  // Screen -1 stands for the screen the pointer is on now.
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  XSync(display_, False);
}

void XPointer::Press() {
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XSync(display_, False);
}

void XPointer::Release() {
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XSync(display_, False);
}

void XPointer::Click(int x, int y) {
  MoveTo(x, y);
  Press();
  Release();
}

std::optional<std::pair<int, int>> XPointer::WindowPosition(const std::string& title) {
  const Window root = DefaultRootWindow(display_);
  Window rootReturn = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, root, &rootReturn, &parent, &children, &count)) {
    return std::nullopt;
  }
  std::optional<std::pair<int, int>> found;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display_, children[i], &name) && name) {
      if (title == name) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, children[i], &attributes)) {
          // Attributes are relative to the parent, which is the root for these windows, so they
          // are root coordinates.
          found = std::pair{attributes.x, attributes.y};
        }
      }
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

}  // namespace orvane::test
