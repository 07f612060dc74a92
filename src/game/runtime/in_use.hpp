// A runtime in use is never changed under the program running from it: the
// program holds the runtime's lock file shared for as long as it runs, and a
// file of the runtime is replaced only after taking the lock exclusively for
// a moment has shown that nobody holds it. Advisory locks
// (platform/file_lock.hpp) work between launcher processes and between
// threads of one.
#pragma once

#include <optional>
#include <string>

#include "platform/file_lock.hpp"
#include "util/error.hpp"

namespace orvane::runtime {

class RuntimeInUse {
 public:
  // Holds `lockFile` shared until destroyed, waiting while a change is
  // being made; an empty name holds nothing.
  static Result<RuntimeInUse> Hold(const std::string& lockFile);

  RuntimeInUse(RuntimeInUse&& other) noexcept = default;
  RuntimeInUse& operator=(RuntimeInUse&&) = delete;

 private:
  explicit RuntimeInUse(std::optional<platform::FileLock> lock) : lock_(std::move(lock)) {}
  std::optional<platform::FileLock> lock_;
};

// Succeeds when no program holds `lockFile`; otherwise an error naming the
// runtime `component`. Other checks hold the lock for a moment too, so a
// busy lock is tried again for a little while before it counts as in use.
Result<> CheckNotInUse(const std::string& lockFile, const std::string& component);

}  // namespace orvane::runtime
