// The order of the top-level windows on the test's X server, and a plain
// window to put over the others.
#pragma once

#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace orvane::test {

class XStacking {
 public:
  XStacking();   // on $DISPLAY
  ~XStacking();  // the cover goes with it
  XStacking(const XStacking&) = delete;
  XStacking& operator=(const XStacking&) = delete;

  bool Connected() const { return display_ != nullptr; }
  // Maps a window named `name` over the whole screen, above every other.
  void Cover(const std::string& name);
  // The names of the named top-level windows, lowest first.
  std::vector<std::string> NamesFromBottom();

 private:
  Display* display_ = nullptr;
  unsigned long cover_ = 0;
};

}  // namespace orvane::test
