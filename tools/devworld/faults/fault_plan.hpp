// Faults the demo world injects on request, for reliability tests: a test
// arms rules on a plan shared with the hosts, and each host asks the plan
// before answering. A rule matches requests by path (HTTP) or file uri (sync
// service) prefix and fires a set number of times, or on every match.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvane::devworld {

enum class HttpFault {
  Status500,     // an error status with a short text body
  Status503,     // service unavailable, as an overloaded host answers
  ResetMidBody,  // half the body, then the connection is reset
  Truncated,     // a complete answer whose body is the first half of the file
  WrongContent,  // the full length, but bytes that fail the SHA-1
  Stall,         // half the body, then nothing until the client gives up
  RedirectLoop,  // a redirect to the same address, for ever
  BreakOff,      // four fifths of the body, then the connection is closed
  NoRanges,      // the whole file with status 200, whatever range was asked
};

enum class SyncFault {
  ErrorMidFile,  // half the file, then the stream ends with an error status
  Hold,          // half the file, then the stream waits until the call ends
};

std::string_view Name(HttpFault fault);
std::string_view Name(SyncFault fault);

class FaultPlan {
 public:
  static constexpr int kAlways = -1;

  // Arms `fault` for the next `times` requests whose path starts with `prefix`
  // (kAlways: every one). Rules are tried in the order they were armed.
  void Http(std::string prefix, HttpFault fault, int times = kAlways);
  // The same for DownloadFile calls of the sync service, by file uri.
  void Sync(std::string prefix, SyncFault fault, int times = kAlways);
  // The next `calls` modpack-list calls of the sync service answer
  // Unavailable, as a service that is down and then comes back.
  void SyncDown(int calls);
  // Removes every rule; counters stay.
  void Clear();

  // For the hosts: the fault this request gets, counted as injected.
  std::optional<HttpFault> TakeHttp(const std::string& path);
  std::optional<SyncFault> TakeSync(const std::string& uri);
  // Whether this modpack-list call finds the service down.
  bool TakeSyncDown();

  // Faults injected so far, in all and by name.
  int Injected() const;
  std::map<std::string, int> InjectedByName() const;

  // Held sync streams: a host reports one, a test waits for it.
  void NoteHeld();
  bool WaitHeld(int count, std::chrono::milliseconds limit);

  // Ends every stall and hold at once, for good: hosts call it as they stop.
  void Release();
  bool Released() const;
  // Sleeps up to `step`, returning early once released.
  void Pause(std::chrono::milliseconds step);

 private:
  template <class Fault>
  struct Rule {
    std::string prefix;
    Fault fault;
    int left;
  };
  template <class Fault>
  std::optional<Fault> take(std::vector<Rule<Fault>>& rules, const std::string& key);

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Rule<HttpFault>> http_;
  std::vector<Rule<SyncFault>> sync_;
  int syncDownCalls_ = 0;
  std::map<std::string, int> injected_;
  int held_ = 0;
  bool released_ = false;
};

}  // namespace orvane::devworld
