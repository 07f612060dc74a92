// A runtime in use is never changed under the program running from it: the
// program holds the runtime's lock file shared for as long as it runs, and a
// file of the runtime is replaced only after taking the lock exclusively for
// a moment has shown that nobody holds it. Advisory locks (flock) work
// between launcher processes and between threads of one.
#pragma once

#include <string>

#include "util/error.hpp"

namespace orvane::runtime {

class RuntimeInUse {
 public:
  // Holds `lockFile` shared until destroyed, waiting while a change is
  // being made; an empty name holds nothing.
  static Result<RuntimeInUse> Hold(const std::string& lockFile);

  RuntimeInUse(RuntimeInUse&& other) noexcept;
  RuntimeInUse& operator=(RuntimeInUse&&) = delete;
  ~RuntimeInUse();

 private:
  explicit RuntimeInUse(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Succeeds when no program holds `lockFile`; otherwise an error naming the
// runtime `component`. Other checks hold the lock for a moment too, so a
// busy lock is tried again for a little while before it counts as in use.
Result<> CheckNotInUse(const std::string& lockFile, const std::string& component);

}  // namespace orvane::runtime
