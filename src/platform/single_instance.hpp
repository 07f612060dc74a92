// One launcher at a time per user. The first start holds an owner-only lock
// file and listens on a local socket beside it (on Windows a named mutex and
// a named pipe, named after the folder); a later start finds the lock taken,
// asks the first to show its window and ends. The lock goes with the process
// that holds it, so a launcher that crashed never blocks a start.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "util/error.hpp"

namespace orvane::platform {

class SingleInstance {
 public:
  virtual ~SingleInstance() = default;
  // True when this process holds the lock; false when another launcher does
  // and has been asked to show its window.
  virtual bool First() const = 0;
  // The first instance calls `show` (on a thread of its own) for every later
  // start, until this object is destroyed.
  virtual void OnShowRequested(std::function<void()> show) = 0;
};

// Claims the launcher's place in `folder` (made 0700 when missing; Windows
// keeps nothing in it). On POSIX systems a folder that is a link, belongs to
// another user or that others may write to is refused: the launcher then
// runs without the lock.
Result<std::unique_ptr<SingleInstance>> ClaimSingleInstance(const std::filesystem::path& folder);

// The per-user folder for the lock and the socket: $XDG_RUNTIME_DIR/<name>,
// else (and on Windows) the user's cache folder's <name>-runtime.
Result<std::filesystem::path> InstanceFolder(std::string_view name);

}  // namespace orvane::platform
