// Stand-ins for the sync client and its streams, scripted per test.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sync/client.hpp"
#include "sync/rpc_status.hpp"

namespace orvane::sync::test {

// Yields the scripted chunks, then the scripted end (end of stream or an error).
class FakeStream final : public FileDataClientStream {
 public:
  // Without `end` the stream closes normally after the last chunk; with it, the error takes the
  // place of that close.
  explicit FakeStream(std::vector<std::string> chunks, std::optional<Error> end = std::nullopt)
      : chunks_(chunks.begin(), chunks.end()), end_(std::move(end)) {}

  // Gives one chunk per call, and an empty string still counts as a chunk. end_ is not cleared, so
  // calls past the last chunk keep giving the same end: chunks "a" and "b" with an error yield a,
  // b, error, error.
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

  // Counts the calls that return the end or an error too, so reading two chunks to a normal end
  // makes 3.
  int recvCalls = 0;

 private:
  std::deque<std::string> chunks_;
  std::optional<Error> end_;
};

// Answers DownloadFile with `download`; every other operation fails.
class FakeClient final : public TSyncClient {
 public:
  // Must be set before DownloadFile is called, since calling an empty std::function throws
  // std::bad_function_call.
  std::function<Result<std::unique_ptr<TSync_DownloadFileClient>>(const pb::FileID&)> download;
  std::vector<pb::FileID> requests;

  Result<pb::ModpackList> ListModpacks(const orvane::Context&, const pb::ModpackFilters&,
                                       const CallOptions&) override {
    return Fail(unimplemented());
  }
  Result<pb::Manifest> GetManifest(const orvane::Context&, const pb::ModpackID&,
                                   const CallOptions&) override {
    return Fail(unimplemented());
  }
  Result<std::unique_ptr<TSync_DownloadFileClient>> DownloadFile(const orvane::Context&,
                                                                 const pb::FileID& in,
                                                                 const CallOptions&) override {
    // Recorded before `download` runs, so requests holds the files in the order asked for,
    // including those answered with an error. Repeated requests appear repeatedly, which lets a
    // test count retries.
    requests.push_back(in);
    return download(in);
  }
  Result<pb::HasUpdateResponse> HasUpdate(const orvane::Context&, const pb::HasUpdateRequest&,
                                          const CallOptions&) override {
    return Fail(unimplemented());
  }
  Result<std::unique_ptr<TSync_GetUpdateClient>> GetUpdate(const orvane::Context&,
                                                           const pb::GetUpdateRequest&,
                                                           const CallOptions&) override {
    return Fail(unimplemented());
  }
  Result<pb::ListPlayersResponse> ListPlayers(const orvane::Context&, const pb::ModpackID&,
                                              const CallOptions&) override {
    return Fail(unimplemented());
  }

 private:
  // Carries a real status code, the one gRPC's generated services return for methods they do not
  // override, so code that looks at CodeOf works on it.
  static Error unimplemented() { return StatusError(grpc::StatusCode::UNIMPLEMENTED, "fake"); }
};

}  // namespace orvane::sync::test
