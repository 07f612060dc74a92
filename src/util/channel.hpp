// A queue between threads. Capacity 0 is a hand-over: Send returns only once a
// receiver has taken the value. Capacity n buffers up to n values.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>

namespace orvane {

template <class T>
class Channel {
 public:
  explicit Channel(std::size_t capacity = 0) : capacity_(capacity) {}
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // False when the channel is closed or the stop token fires before the value
  // was accepted (for a hand-over: before a receiver took it).
  bool Send(T value, std::stop_token stop = {}) {
    std::unique_lock lock(mu_);
    const std::size_t room = capacity_ == 0 ? 1 : capacity_;
    if (!cv_.wait(lock, stop, [&] { return closed_ || items_.size() < room; })) return false;
    if (closed_) return false;
    const std::uint64_t ticket = ++sent_;
    items_.push_back({ticket, std::move(value)});
    cv_.notify_all();
    if (capacity_ > 0) return true;
    cv_.wait(lock, stop, [&] { return closed_ || taken_ >= ticket; });
    if (taken_ >= ticket) return true;
    // Stopped or closed while waiting: withdraw the value.
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if (it->ticket == ticket) {
        items_.erase(it);
        cv_.notify_all();
        return false;
      }
    }
    return true;
  }

  // Nothing when the channel is closed and drained, or the stop token fires.
  std::optional<T> Recv(std::stop_token stop = {}) {
    std::unique_lock lock(mu_);
    if (!cv_.wait(lock, stop, [&] { return closed_ || !items_.empty(); })) return std::nullopt;
    return takeLocked();
  }

  std::optional<T> TryRecv() {
    std::lock_guard lock(mu_);
    if (items_.empty()) return std::nullopt;
    return takeLocked();
  }

  // Values sent and not yet taken, a hand-over's included while its sender waits.
  std::size_t Size() {
    std::lock_guard lock(mu_);
    return items_.size();
  }

  void Close() {
    std::lock_guard lock(mu_);
    closed_ = true;
    cv_.notify_all();
  }

 private:
  struct Item {
    std::uint64_t ticket;
    T value;
  };

  std::optional<T> takeLocked() {
    if (items_.empty()) return std::nullopt;
    Item item = std::move(items_.front());
    items_.pop_front();
    taken_ = item.ticket;
    cv_.notify_all();
    return std::move(item.value);
  }

  const std::size_t capacity_;
  std::mutex mu_;
  std::condition_variable_any cv_;
  std::deque<Item> items_;
  std::uint64_t sent_ = 0;
  std::uint64_t taken_ = 0;
  bool closed_ = false;
};

}  // namespace orvane
