/*
 * Covers the screen with a window of its own and reads the stacking order back from the server by
 * window name. Both go through the connection opened in the constructor, so Connected() must hold
 * first.
 */
#include "shell/gtk/x_stacking.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace orvane::test {

XStacking::XStacking() : display_(XOpenDisplay(nullptr)) {}

XStacking::~XStacking() {
  if (!display_) return;
  // The window is destroyed while the connection is still open; 0 means Cover was never called.
  if (cover_ != 0) XDestroyWindow(display_, cover_);
  XCloseDisplay(display_);
}

void XStacking::Cover(const std::string& name) {
  const int screen = DefaultScreen(display_);
  cover_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0,
                               DisplayWidth(display_, screen), DisplayHeight(display_, screen), 0,
                               BlackPixel(display_, screen), WhitePixel(display_, screen));
  XStoreName(display_, cover_, name.c_str());
  XMapRaised(display_, cover_);
  // Waits until the server has handled the requests, so a later NamesFromBottom() can see the
  // cover.
  XSync(display_, False);
}

std::vector<std::string> XStacking::NamesFromBottom() {
  std::vector<std::string> names;
  Window rootReturn = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &rootReturn, &parent, &children, &count))
    return names;
  // XQueryTree lists the children in stacking order, the lowest first.
  for (unsigned i = 0; i < count; ++i) {
    char* name = nullptr;
    // Windows without a name are skipped, so the list can be shorter than `count`.
    if (XFetchName(display_, children[i], &name) && name) {
      names.emplace_back(name);
      XFree(name);
    }
  }
  if (children) XFree(children);
  return names;
}

}  // namespace orvane::test
