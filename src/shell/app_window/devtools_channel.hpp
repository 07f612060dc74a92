// Chromium's DevTools protocol over the browser's own channel
// (--remote-debugging-pipe): JSON messages, each ended by a NUL byte, with
// replies matched to calls by id, and events handed to one handler.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/process.hpp"
#include "util/error.hpp"

namespace orvane::shell::app_window {

class DevToolsChannel {
 public:
  // Reads the browser's messages on a thread of its own until its end of the
  // channel closes; `browser` must outlive the channel.
  explicit DevToolsChannel(platform::PipedProcess& browser);
  // Waits for that end: the browser must have ended (or be ending).
  ~DevToolsChannel();
  DevToolsChannel(const DevToolsChannel&) = delete;
  DevToolsChannel& operator=(const DevToolsChannel&) = delete;

  // The result of one command, or its error: a browser-level command, or with
  // `session` one for the page attached as that session.
  Result<nlohmann::json> Call(std::string_view method,
                              nlohmann::json params = nlohmann::json::object(),
                              std::string_view session = {},
                              std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // Sends a command without waiting for its reply.
  Result<> Post(std::string_view method, nlohmann::json params = nlohmann::json::object());

  // Called on the channel's reading thread with each event the browser
  // sends (its "method" and "params"); it must not wait for a reply.
  void OnEvent(std::function<void(const nlohmann::json&)> handler);

  // Whether the browser's end of the channel has closed.
  bool Closed() {
    std::lock_guard lock(mu_);
    return closed_;
  }

  // A message the browser sends is a reply or an event of a few kilobytes;
  // one that grows past this is not the protocol.
  static constexpr std::size_t kMaxMessage = 16 << 20;

 private:
  void read();
  void settle(std::string_view message);

  platform::PipedProcess& browser_;
  std::mutex mu_;
  std::condition_variable settled_;
  std::int64_t nextId_ = 1;
  std::function<void(const nlohmann::json&)> onEvent_;
  std::map<std::int64_t, std::optional<nlohmann::json>> waiting_;
  bool closed_ = false;
  std::thread reader_;
};

}  // namespace orvane::shell::app_window
