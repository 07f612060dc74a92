/*
 * Decides which fault a request gets and lets threads wait on held streams. Arming calls append
 * rules, and the Take calls search them, use up one firing, count it by name and log it once the
 * lock is released. One mutex guards all state, and one condition variable serves both the count
 * of held streams and the release flag.
 */
#include "faults/fault_plan.hpp"

#include "util/log.hpp"

namespace orvane::devworld {

// The text is also the key under which a fault is counted, so changing it changes what
// InjectedByName returns.
std::string_view Name(HttpFault fault) {
  switch (fault) {
    case HttpFault::Status500:
      return "status 500";
    case HttpFault::Status503:
      return "status 503";
    case HttpFault::ResetMidBody:
      return "reset mid-body";
    case HttpFault::Truncated:
      return "truncated body";
    case HttpFault::WrongContent:
      return "wrong content";
    case HttpFault::Stall:
      return "stall";
    case HttpFault::RedirectLoop:
      return "redirect loop";
    case HttpFault::BreakOff:
      return "break off";
    case HttpFault::NoRanges:
      return "no ranges";
  }
  return "unknown";
}

std::string_view Name(SyncFault fault) {
  switch (fault) {
    case SyncFault::ErrorMidFile:
      return "stream error mid-file";
    case SyncFault::Hold:
      return "stream held";
  }
  return "unknown";
}

void FaultPlan::Http(std::string prefix, HttpFault fault, int times) {
  std::lock_guard lock(mu_);
  http_.push_back({std::move(prefix), fault, times});
}

void FaultPlan::Sync(std::string prefix, SyncFault fault, int times) {
  std::lock_guard lock(mu_);
  sync_.push_back({std::move(prefix), fault, times});
}

// Replaces any count still pending instead of adding to it.
void FaultPlan::SyncDown(int calls) {
  std::lock_guard lock(mu_);
  syncDownCalls_ = calls;
}

void FaultPlan::Clear() {
  std::lock_guard lock(mu_);
  http_.clear();
  sync_.clear();
  syncDownCalls_ = 0;
}

bool FaultPlan::TakeSyncDown() {
  {
    std::lock_guard lock(mu_);
    if (syncDownCalls_ == 0) return false;
    --syncDownCalls_;
    ++injected_["sync down"];
  }
  log::Debug("[faults] sync down for a modpack-list call");
  return true;
}

// The caller must hold the mutex. The first rule with firings left and a matching prefix wins, and
// a negative count is never lowered. A rule armed for 2 goes to 1, then 0, after which it is
// skipped and a later rule can match.
template <class Fault>
std::optional<Fault> FaultPlan::take(std::vector<Rule<Fault>>& rules, const std::string& key) {
  for (auto& rule : rules) {
    if (rule.left == 0 || !key.starts_with(rule.prefix)) continue;
    if (rule.left > 0) --rule.left;
    ++injected_[std::string(Name(rule.fault))];
    return rule.fault;
  }
  return std::nullopt;
}

std::optional<HttpFault> FaultPlan::TakeHttp(const std::string& path) {
  std::optional<HttpFault> fault;
  {
    std::lock_guard lock(mu_);
    fault = take(http_, path);
  }
  if (fault) log::Debug("[faults] {} for {}", Name(*fault), path);
  return fault;
}

std::optional<SyncFault> FaultPlan::TakeSync(const std::string& uri) {
  std::optional<SyncFault> fault;
  {
    std::lock_guard lock(mu_);
    fault = take(sync_, uri);
  }
  if (fault) log::Debug("[faults] {} for {}", Name(*fault), uri);
  return fault;
}

// Modpack-list calls refused by TakeSyncDown are part of this sum.
int FaultPlan::Injected() const {
  std::lock_guard lock(mu_);
  int n = 0;
  for (const auto& [name, count] : injected_) n += count;
  return n;
}

std::map<std::string, int> FaultPlan::InjectedByName() const {
  std::lock_guard lock(mu_);
  return injected_;
}

// The count never goes down, so WaitHeld compares against all streams held so far.
void FaultPlan::NoteHeld() {
  {
    std::lock_guard lock(mu_);
    ++held_;
  }
  cv_.notify_all();
}

// Returns false if the limit passes first, and true at once if enough streams were already
// reported.
bool FaultPlan::WaitHeld(int count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, limit, [&] { return held_ >= count; });
}

void FaultPlan::Release() {
  {
    std::lock_guard lock(mu_);
    released_ = true;
  }
  cv_.notify_all();
}

bool FaultPlan::Released() const {
  std::lock_guard lock(mu_);
  return released_;
}

// A notification from NoteHeld also wakes this wait, but the condition sends it back to sleep for
// the remaining time.
void FaultPlan::Pause(std::chrono::milliseconds step) {
  std::unique_lock lock(mu_);
  cv_.wait_for(lock, step, [&] { return released_; });
}

}  // namespace orvane::devworld
