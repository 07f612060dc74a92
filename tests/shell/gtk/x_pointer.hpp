// A real pointer on the test's X server (XTest), and where a window is.
#pragma once

#include <optional>
#include <string>
#include <utility>

typedef struct _XDisplay Display;

namespace orvane::test {

class XPointer {
 public:
  XPointer();  // on $DISPLAY
  ~XPointer();
  XPointer(const XPointer&) = delete;
  XPointer& operator=(const XPointer&) = delete;

  bool Connected() const { return display_ != nullptr; }
  void MoveTo(int x, int y);
  void Press();
  void Release();
  void Click(int x, int y);
  // The root position of the top-level window with this title.
  std::optional<std::pair<int, int>> WindowPosition(const std::string& title);

 private:
  Display* display_ = nullptr;
};

}  // namespace orvane::test
