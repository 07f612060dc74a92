// A sync client scripted per test for the list, manifest and player calls.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "sync/client.hpp"

namespace orvane::game::test {

// The list, manifest, player and download calls run the function held in the matching field, which
// a test replaces with its own. Until then the default returns a failure that names the call, so
// an unplanned request shows up as an error result.
class ScriptedSync final : public sync::TSyncClient {
 public:
  std::function<Result<pb::ModpackList>()> list = [] { return Fail("list: not scripted"); };
  std::function<Result<pb::Manifest>(const pb::ModpackID&)> manifest =
      [](const pb::ModpackID&) -> Result<pb::Manifest> { return Fail("manifest: not scripted"); };
  std::function<Result<pb::ListPlayersResponse>(const pb::ModpackID&)> players =
      [](const pb::ModpackID&) -> Result<pb::ListPlayersResponse> {
    return Fail("players: not scripted");
  };
  // Called from several download workers at once.
  std::function<Result<std::unique_ptr<sync::TSync_DownloadFileClient>>(const pb::FileID&)>
      download = [](const pb::FileID&) -> Result<std::unique_ptr<sync::TSync_DownloadFileClient>> {
    return Fail("download: not scripted");
  };
  // Atomic because download workers raise a counter at the same time.
  std::atomic<int> manifestCalls{0}, listCalls{0}, downloadCalls{0};
  // Keeps the options of the latest ListModpacks call only. It is not atomic, so read it once that
  // call has finished.
  sync::CallOptions lastListOptions;

  Result<pb::ModpackList> ListModpacks(const Context&, const pb::ModpackFilters&,
                                       const sync::CallOptions& opts) override {
    // Counting comes before the script runs, so failed calls count too and a script sees 1 during
    // the first call.
    ++listCalls;
    lastListOptions = opts;
    return list();
  }
  Result<pb::Manifest> GetManifest(const Context&, const pb::ModpackID& in,
                                   const sync::CallOptions&) override {
    ++manifestCalls;
    return manifest(in);
  }
  Result<std::unique_ptr<sync::TSync_DownloadFileClient>> DownloadFile(
      const Context&, const pb::FileID& in, const sync::CallOptions&) override {
    ++downloadCalls;
    return download(in);
  }
  Result<pb::HasUpdateResponse> HasUpdate(const Context&, const pb::HasUpdateRequest&,
                                          const sync::CallOptions&) override {
    // The two update calls have no script field and fail whatever a test sets.
    return Fail("has update: not scripted");
  }
  Result<std::unique_ptr<sync::TSync_GetUpdateClient>> GetUpdate(
      const Context&, const pb::GetUpdateRequest&, const sync::CallOptions&) override {
    return Fail("get update: not scripted");
  }
  Result<pb::ListPlayersResponse> ListPlayers(const Context&, const pb::ModpackID& in,
                                              const sync::CallOptions&) override {
    // Player calls are not counted; a script that needs the number must count for itself.
    return players(in);
  }
};

}  // namespace orvane::game::test
