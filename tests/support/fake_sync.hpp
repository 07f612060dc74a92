// The sync client as a test scripts it, and the file streams it hands out.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sync/client.hpp"
#include "sync/rpc_status.hpp"

namespace orvane::test {

// Yields the scripted chunks, then the scripted end (end of stream or an error).
class FakeStream final : public sync::FileDataClientStream {
 public:
  explicit FakeStream(std::vector<std::string> chunks, std::optional<Error> end = std::nullopt)
      : chunks_(chunks.begin(), chunks.end()), end_(std::move(end)) {}

  // With chunks {"a", "b"}, calls one and two return them and the third returns the end. The end
  // is not used up, so further calls repeat it. `recvCalls` counts those calls as well, giving 3
  // for a stream read once to its end.
  Result<std::optional<pb::FileData>> Recv() override {
    ++recvCalls;
    if (!chunks_.empty()) {
      pb::FileData d;
      d.set_buff(chunks_.front());
      chunks_.pop_front();
      return std::optional<pb::FileData>(std::move(d));
    }
    if (end_) return Fail(*end_);
    return std::optional<pb::FileData>();
  }

  int recvCalls = 0;

 private:
  std::deque<std::string> chunks_;
  std::optional<Error> end_;
};

// One operation of the fake: answers through its script and records every
// request with its call options. Calls may come from several threads (the
// download workers). Left unscripted, it fails as the service does for a
// method it does not have.
template <class Request, class Answer>
class ScriptedCall {
 public:
  using Script = std::function<Result<Answer>(const Request&)>;

  explicit ScriptedCall(std::string name) : name_(std::move(name)) {}
  // Takes the lock, so a script can be replaced while other threads call; a call already under way
  // finishes with the script it copied.
  ScriptedCall& operator=(Script script) {
    std::lock_guard lock(mu_);
    script_ = std::move(script);
    return *this;
  }

  // The request is recorded before it is answered, so failed and unscripted calls count in Calls()
  // too. The script is copied under the lock but run outside it. A script that blocks therefore
  // does not hold up other workers, and it may itself read Requests() or Calls(), which would
  // deadlock on this non-recursive mutex if it were still held.
  Result<Answer> operator()(const Request& in, const sync::CallOptions& options) {
    Script script;
    {
      std::lock_guard lock(mu_);
      requests_.push_back(in);
      options_.push_back(options);
      script = script_;
    }
    if (!script) {
      return Fail(sync::StatusError(grpc::StatusCode::UNIMPLEMENTED, name_ + ": not scripted"));
    }
    return script(in);
  }

  // Returns a copy, so a test can go through it while workers still add requests.
  std::vector<Request> Requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }
  std::vector<sync::CallOptions> Options() const {
    std::lock_guard lock(mu_);
    return options_;
  }
  int Calls() const {
    std::lock_guard lock(mu_);
    return static_cast<int>(requests_.size());
  }

 private:
  const std::string name_;
  // Mutable so that the const readers can lock it.
  mutable std::mutex mu_;
  Script script_;
  std::vector<Request> requests_;
  std::vector<sync::CallOptions> options_;
};

// Each override passes its request and options to the matching ScriptedCall and drops the Context.
// Cancelling a context thus has no effect here unless the script arranges it.
class FakeSync final : public sync::TSyncClient {
 public:
  ScriptedCall<pb::ModpackFilters, pb::ModpackList> list{"list"};
  ScriptedCall<pb::ModpackID, pb::Manifest> manifest{"manifest"};
  // The answer is a move-only stream, while a std::function needs a copyable script. The script
  // therefore creates a new stream for each call instead of capturing a finished one.
  ScriptedCall<pb::FileID, std::unique_ptr<sync::TSync_DownloadFileClient>> download{"download"};
  ScriptedCall<pb::HasUpdateRequest, pb::HasUpdateResponse> hasUpdate{"has update"};
  ScriptedCall<pb::GetUpdateRequest, std::unique_ptr<sync::TSync_GetUpdateClient>> getUpdate{
      "get update"};
  ScriptedCall<pb::ModpackID, pb::ListPlayersResponse> players{"players"};

  Result<pb::ModpackList> ListModpacks(const Context&, const pb::ModpackFilters& in,
                                       const sync::CallOptions& opts) override {
    return list(in, opts);
  }
  Result<pb::Manifest> GetManifest(const Context&, const pb::ModpackID& in,
                                   const sync::CallOptions& opts) override {
    return manifest(in, opts);
  }
  Result<std::unique_ptr<sync::TSync_DownloadFileClient>> DownloadFile(
      const Context&, const pb::FileID& in, const sync::CallOptions& opts) override {
    return download(in, opts);
  }
  Result<pb::HasUpdateResponse> HasUpdate(const Context&, const pb::HasUpdateRequest& in,
                                          const sync::CallOptions& opts) override {
    return hasUpdate(in, opts);
  }
  Result<std::unique_ptr<sync::TSync_GetUpdateClient>> GetUpdate(
      const Context&, const pb::GetUpdateRequest& in, const sync::CallOptions& opts) override {
    return getUpdate(in, opts);
  }
  Result<pb::ListPlayersResponse> ListPlayers(const Context&, const pb::ModpackID& in,
                                              const sync::CallOptions& opts) override {
    return players(in, opts);
  }
};

}  // namespace orvane::test
