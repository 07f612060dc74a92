/*
 * Runs a DevToolsChannel against an in-memory browser and checks what callers get from replies,
 * errors, events, silence and an ended stream. ScriptedBrowser keeps the bytes the channel sent in
 * one growing string and its own answers in a queue of pieces, both under one mutex, with one
 * condition variable waking either side. The channel reads apart from its callers, so a call that
 * needs an answer is served from a second thread that first waits for the command to appear. The
 * browser is declared before the channel in each test and so outlives it.
 */
#include "shell/app_window/devtools_channel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace orvane::shell::app_window {
namespace {

using namespace std::chrono_literals;

// The browser's side of the channel: what the test scripts it to send, in
// the pieces the test chooses, and what it was sent.
class ScriptedBrowser : public platform::PipedProcess {
 public:
  Result<> Send(std::string_view bytes) override {
    std::lock_guard lock(mu_);
    sent_.append(bytes);
    changed_.notify_all();
    return {};
  }
  Result<std::size_t> Receive(std::span<char> buffer) override {
    // Blocks until there is a piece or the end. Pieces still queued are handed out before the end
    // is reported as 0, and two pieces are never joined, so the split a test chose is the split
    // the channel reads. A piece longer than the buffer stays in front with its rest. An empty
    // piece would read as the end.
    std::unique_lock lock(mu_);
    changed_.wait(lock, [&] { return !pieces_.empty() || ended_; });
    if (pieces_.empty()) return 0;
    auto& piece = pieces_.front();
    const std::size_t n = std::min(buffer.size(), piece.size());
    std::copy_n(piece.data(), n, buffer.data());
    piece.erase(0, n);
    if (piece.empty()) pieces_.pop_front();
    return n;
  }
  Result<int> Wait() override { return 0; }
  void Terminate() override { End(); }

  void Answer(std::string piece) {
    std::lock_guard lock(mu_);
    pieces_.push_back(std::move(piece));
    changed_.notify_all();
  }
  void End() {
    std::lock_guard lock(mu_);
    ended_ = true;
    changed_.notify_all();
  }
  // Waits until `count` commands have been sent; the last one.
  nlohmann::json Command(std::size_t count) {
    // Counts the NUL bytes that end commands. Nothing is removed from sent_, so `count` runs from
    // the start of the test, not from the last wait.
    std::unique_lock lock(mu_);
    changed_.wait(lock,
                  [&] { return std::ranges::count(sent_, '\0') >= static_cast<long>(count); });
    // Without its final NUL, the text after the last remaining NUL is the newest command. With one
    // command there is none left, and npos + 1 wraps to 0, which takes the whole text.
    std::string text = sent_.substr(0, sent_.size() - 1);
    return nlohmann::json::parse(text.substr(text.rfind('\0') + 1));
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  std::deque<std::string> pieces_;
  std::string sent_;
  bool ended_ = false;
};

// The NUL is added as a counted string, since appending the literal "\0" would add nothing.
std::string message(const nlohmann::json& value) {
  return value.dump() + std::string(1, '\0');
}

TEST(DevToolsChannel, RepliesFindTheirCallsAndEventsTheHandlerHoweverTheyArrive) {
  ScriptedBrowser browser;
  DevToolsChannel channel(browser);
  std::vector<std::string> events;
  channel.OnEvent([&](const nlohmann::json& event) { events.push_back(event["method"]); });
  std::thread browserSide([&] {
    const auto first = browser.Command(1);
    EXPECT_EQ(first["method"], "Target.getTargets");
    EXPECT_FALSE(first.contains("sessionId"));
    // An event and the reply in one read, the reply split over two.
    const std::string reply = message({{"id", first["id"]}, {"result", {{"n", 1}}}});
    // The first piece holds the whole event and {"id" of the reply, its first five characters; the
    // rest follows as a piece of its own.
    browser.Answer(message({{"method", "Target.targetCreated"}}) + reply.substr(0, 5));
    browser.Answer(reply.substr(5));
    const auto second = browser.Command(2);
    EXPECT_EQ(second["sessionId"], "S1");
    browser.Answer(message({{"id", second["id"]}, {"error", {{"message", "No target"}}}}));
  });
  auto targets = channel.Call("Target.getTargets");
  ASSERT_TRUE(targets) << targets.error().Message();
  EXPECT_EQ((*targets)["n"], 1);
  auto refused = channel.Call("Page.navigate", {{"url", "http://127.0.0.1:1/"}}, "S1");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Message(), "Page.navigate: No target");
  browserSide.join();
  EXPECT_EQ(events, std::vector<std::string>{"Target.targetCreated"});
  browser.End();
}

TEST(DevToolsChannel, ABrowserThatEndsOrStaysSilentFailsTheCall) {
  ScriptedBrowser browser;
  DevToolsChannel channel(browser);
  auto silent = channel.Call("Browser.getVersion", {}, {}, 50ms);
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error().Message(),
            "Browser.getVersion: the browser did not answer within 50 ms");

  std::thread ending([&] {
    // The unanswered Browser.getVersion above is still counted as the first command, so this waits
    // for Browser.close and ends the stream while that call is pending.
    browser.Command(2);
    browser.End();
  });
  auto ended = channel.Call("Browser.close");
  ending.join();
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().Message(), "Browser.close: the app window's browser has ended");
  EXPECT_TRUE(channel.Closed());
  EXPECT_FALSE(channel.Call("Browser.close"));
}

TEST(DevToolsChannel, AMessageWithoutEndClosesTheChannel) {
  ScriptedBrowser browser;
  DevToolsChannel channel(browser);
  // One byte over the limit and no NUL in it, so no message is ever complete. No call is made
  // either: the channel has to notice this from reading alone, hence the polling below.
  browser.Answer(std::string(DevToolsChannel::kMaxMessage + 1, 'x'));
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!channel.Closed() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(channel.Closed());
  browser.End();
}

}  // namespace
}  // namespace orvane::shell::app_window
