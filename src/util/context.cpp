/*
 * Implements contexts as handles to a shared Node, each holding a stop source. A child registers a
 * callback on its parent's stop token, so a stop travels down the tree but not up. Deadlines
 * become stops through one timer thread, which holds the nodes weakly and sleeps until the
 * earliest is due. Err then tells a passed deadline from a plain cancel.
 */
#include "util/context.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace orvane {

struct Context::Node {
  std::stop_source source;
  std::optional<Clock::time_point> deadline;
  std::shared_ptr<Node> parent;  // keeps the parent's stop source alive
  std::unique_ptr<std::stop_callback<std::function<void()>>> link;
  std::atomic<bool> expired{false};
};

namespace {

// One thread for the whole process ends contexts whose deadline has passed, so
// every wait on a context's stop token also honours its deadline.
class DeadlineTimer {
 public:
  static DeadlineTimer& Instance() {
    static DeadlineTimer timer;
    return timer;
  }

  // The entry does not keep the context alive; if the context is gone when its time comes, lock()
  // yields null and the entry is just dropped.
  void Add(Context::Clock::time_point at, std::weak_ptr<Context::Node> node) {
    std::lock_guard lock(mu_);
    pending_.emplace(at, std::move(node));
    cv_.notify_all();
  }

 private:
  DeadlineTimer() : thread_([this](std::stop_token stop) { loop(stop); }) {}

  void loop(std::stop_token stop) {
    std::unique_lock lock(mu_);
    while (!stop.stop_requested()) {
      if (pending_.empty()) {
        cv_.wait(lock, stop, [&] { return !pending_.empty(); });
        continue;
      }
      auto first = pending_.begin();
      if (Context::Clock::now() < first->first) {
        // Wake early when an earlier deadline is added meanwhile.
        const auto at = first->first;
        cv_.wait_until(lock, stop, at,
                       [&] { return !pending_.empty() && pending_.begin()->first < at; });
        continue;
      }
      auto node = first->second.lock();
      pending_.erase(first);
      if (node) {
        // request_stop runs the registered callbacks on this thread, and one that creates a
        // context with a deadline would call Add and block on the mutex if it were still held.
        lock.unlock();
        // Set before the stop, so that a waiter woken by it already finds the deadline error in
        // Err.
        node->expired = true;
        node->source.request_stop();
        lock.lock();
      }
    }
  }

  std::mutex mu_;
  std::condition_variable_any cv_;
  std::multimap<Context::Clock::time_point, std::weak_ptr<Context::Node>> pending_;
  // Declared last: the loop starts only once the other members exist, and the thread is stopped
  // and joined before they are destroyed.
  std::jthread thread_;
};

}  // namespace

namespace {
std::shared_ptr<Context::Node> childOf(const std::shared_ptr<Context::Node>& parent) {
  auto node = std::make_shared<Context::Node>();
  node->deadline = parent->deadline;
  node->parent = parent;
  std::stop_source src = node->source;
  // The callback holds a copy of the stop source, not the node, which would otherwise own itself
  // through its link. If the parent has already stopped, the callback runs right here and the
  // child starts out stopped.
  node->link = std::make_unique<std::stop_callback<std::function<void()>>>(
      parent->source.get_token(), std::function<void()>([src]() mutable { src.request_stop(); }));
  return node;
}
}  // namespace

Context Context::Background() {
  return Context(std::make_shared<Node>());
}

std::stop_token Context::StopToken() const {
  return node_->source.get_token();
}

std::optional<Context::Clock::time_point> Context::Deadline() const {
  return node_->deadline;
}

Result<> Context::Err() const {
  // Also checks the clock, so a passed deadline is reported even before the timer thread gets to
  // it.
  const bool late = node_->expired || (node_->deadline && Clock::now() >= *node_->deadline);
  if (late) return Fail(Error("context deadline exceeded").With(DeadlineExceeded{}));
  if (node_->source.stop_requested()) return Fail(Error("context canceled").With(Canceled{}));
  return {};
}

Context Context::WithCancel() const {
  return Context(childOf(node_));
}

Context Context::WithTimeout(Clock::duration timeout) const {
  return WithDeadline(Clock::now() + timeout);
}

Context Context::WithDeadline(Clock::time_point deadline) const {
  auto node = childOf(node_);
  // A child can shorten the inherited deadline but not extend it: asking for 30s under a parent
  // with 5s left gives 5s.
  node->deadline = node->deadline ? std::min(*node->deadline, deadline) : deadline;
  DeadlineTimer::Instance().Add(*node->deadline, node);
  return Context(std::move(node));
}

void Context::Cancel() const {
  node_->source.request_stop();
}

}  // namespace orvane
