/*
 * Exchanges NUL-ended JSON with a browser and pairs replies with the calls that wait for them.
 * Call puts an empty slot into waiting_ under a new id, sends the command and sleeps on settled_
 * until the slot is filled or the channel closes. The reader thread runs read, which cuts the
 * incoming bytes into messages, and settle, which fills slots and passes events on. mu_ guards the
 * id counter, the slots, the handler and closed_.
 */
#include "shell/app_window/devtools_channel.hpp"

#include <array>

#include "util/log.hpp"

namespace orvane::shell::app_window {

// reader_ is declared last, so the mutex and the other members exist before the thread uses them.
DevToolsChannel::DevToolsChannel(platform::PipedProcess& browser)
    : browser_(browser), reader_([this] { read(); }) {}

DevToolsChannel::~DevToolsChannel() {
  reader_.join();
}

void DevToolsChannel::read() {
  std::string pending;
  std::array<char, 64 * 1024> buffer{};
  for (;;) {
    auto got = browser_.Receive(buffer);
    if (!got || *got == 0) break;
    pending.append(buffer.data(), *got);
    std::size_t start = 0;
    // One read may hold several messages or part of one. From "a\0b\0c", "a" and "b" are settled,
    // start ends at 4, and "c" stays for the next read.
    for (auto end = pending.find('\0'); end != std::string::npos; end = pending.find('\0', start)) {
      settle(std::string_view(pending).substr(start, end - start));
      start = end + 1;
    }
    pending.erase(0, start);
    if (pending.size() > kMaxMessage) {
      log::Warning("the app window's browser sent a message of more than {} bytes", kMaxMessage);
      break;
    }
  }
  // Reached on a failed read, the end of data or an oversized message alike; the waiting calls
  // wake and fail instead of running into their timeouts.
  std::lock_guard lock(mu_);
  closed_ = true;
  settled_.notify_all();
}

void DevToolsChannel::settle(std::string_view message) {
  auto parsed = nlohmann::json::parse(message, nullptr, false);
  if (!parsed.is_object()) return;
  if (!parsed.contains("id") && parsed.contains("method") && parsed["method"].is_string()) {
    std::function<void(const nlohmann::json&)> handler;
    {
      std::lock_guard lock(mu_);
      // Copied so that it runs without the lock: a handler that calls Post takes mu_ itself and
      // would deadlock.
      handler = onEvent_;
    }
    if (handler) handler(parsed);
    return;
  }
  if (!parsed.contains("id") || !parsed["id"].is_number_integer()) return;
  std::lock_guard lock(mu_);
  auto it = waiting_.find(parsed["id"].get<std::int64_t>());
  // No slot means a reply to a Post, or to a Call that has timed out.
  if (it == waiting_.end()) return;
  it->second = std::move(parsed);
  settled_.notify_all();
}

void DevToolsChannel::OnEvent(std::function<void(const nlohmann::json&)> handler) {
  std::lock_guard lock(mu_);
  onEvent_ = std::move(handler);
}

Result<> DevToolsChannel::Post(std::string_view method, nlohmann::json params) {
  std::int64_t id = 0;
  {
    std::lock_guard lock(mu_);
    id = nextId_++;
  }
  const nlohmann::json command{{"id", id}, {"method", method}, {"params", std::move(params)}};
  return browser_.Send(command.dump() + std::string(1, '\0'));
}

Result<nlohmann::json> DevToolsChannel::Call(std::string_view method, nlohmann::json params,
                                             std::string_view session,
                                             std::chrono::milliseconds timeout) {
  std::int64_t id = 0;
  {
    std::lock_guard lock(mu_);
    if (closed_) return Fail("the app window's browser has ended");
    id = nextId_++;
    // Made before sending, as the reply can arrive before Send returns.
    waiting_[id];
  }
  nlohmann::json command{{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!session.empty()) command["sessionId"] = session;
  const std::string message = command.dump() + std::string(1, '\0');
  auto sent = browser_.Send(message);
  std::unique_lock lock(mu_);
  auto reply = waiting_.find(id);
  if (!sent) {
    waiting_.erase(reply);
    return Fail(Wrap(sent.error(), "{}: {}", method, sent.error()));
  }
  const bool answered =
      settled_.wait_for(lock, timeout, [&] { return reply->second.has_value() || closed_; });
  std::optional<nlohmann::json> answer = std::move(reply->second);
  waiting_.erase(reply);
  if (!answered)
    return Fail("{}: the browser did not answer within {} ms", method, timeout.count());
  if (!answer) return Fail("{}: the app window's browser has ended", method);
  if (const auto error = answer->find("error"); error != answer->end()) {
    const bool worded =
        error->is_object() && error->contains("message") && (*error)["message"].is_string();
    return Fail("{}: {}", method, worded ? (*error)["message"].get<std::string>() : error->dump());
  }
  return answer->value("result", nlohmann::json::object());
}

}  // namespace orvane::shell::app_window
