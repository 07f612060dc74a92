// A context: a stop token that ends work and an optional deadline.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

#include "util/error.hpp"

namespace orvane {

class Context {
 public:
  using Clock = std::chrono::steady_clock;

  // A context that never ends.
  static Context Background();

  std::stop_token StopToken() const;
  std::optional<Clock::time_point> Deadline() const;

  // Canceled or DeadlineExceeded once the context has ended, success before.
  Result<> Err() const;
  bool Done() const { return !Err().has_value(); }

  // A child that ends with this context or when its own Cancel is called.
  Context WithCancel() const;
  Context WithTimeout(Clock::duration timeout) const;
  Context WithDeadline(Clock::time_point deadline) const;

  // Ends this context and its children (no effect on a Background context's parent).
  void Cancel() const;

  struct Node;  // shared state, private to context.cpp

 private:
  explicit Context(std::shared_ptr<Node> node) : node_(std::move(node)) {}
  std::shared_ptr<Node> node_;
};

}  // namespace orvane
