/*
 * Checks how ForPlayer turns an error from the sync client, the downloads, the disk, the runtime
 * or the game's start into the code and the chain of texts it reports. Two helpers build the
 * shapes a real download gives: one packs file errors into a run's payload, the other runs the
 * sync client against a fake service to get an authentic modpack file error. The table then feeds
 * each error through one more Wrap, so the code has to be found beneath the outermost layer. The
 * last test fixes the JSON form of the result.
 */
#include "flow/player_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "game/meta/fabric.hpp"
#include "game/run.hpp"
#include "game/runtime/unusable.hpp"
#include "net/http_client.hpp"
#include "net/part_fetch.hpp"
#include "net/part_writer.hpp"
#include "net/request.hpp"
#include "net/scheduler.hpp"
#include "platform/file_system.hpp"
#include "platform/process.hpp"
#include "support/fake_sync.hpp"
#include "support/temp_dir.hpp"
#include "sync/rpc_status.hpp"
#include "sync/sync_file_info.hpp"

namespace orvane::flow {
namespace {

// A download run's error: a summary, the files' own errors in its payload.
Error downloadRun(std::vector<Error> fileErrors) {
  net::DownloadFailures failures;
  // The address and name are the same for each file, since the cases differ only in the errors
  // they carry. The total of 9 is fixed as well: two errors read "2 of 9 files have not been
  // downloaded".
  for (auto& e : fileErrors) failures.Files.push_back({"http://files/a.jar", "a.jar", e});
  return Errorf("{} of 9 files have not been downloaded", fileErrors.size())
      .With(std::move(failures));
}

// What fetching one modpack file through the sync client says when the call
// fails with `callError`, or its stream ends with `streamError` after a chunk.
Error modpackFileFailure(std::optional<Error> callError, std::optional<Error> streamError) {
  test::TempDir dir;
  test::FakeSync client;
  // The lambda captures both error parameters by reference, which holds because the only fetch
  // happens below, before this function returns.
  client.download =
      [&](const pb::FileID&) -> Result<std::unique_ptr<sync::TSync_DownloadFileClient>> {
    if (callError) return Fail(*callError);
    // The chunk comes before the end of the stream, so streamError strikes when the body is partly
    // received, while callError above returns before any stream exists.
    return std::make_unique<test::FakeStream>(std::vector<std::string>{"half"}, streamError);
  };
  auto part = net::PartWriter::Create((dir / "mods/a.jar").string(), 0);
  if (!part) return part.error();
  auto fetched =
      sync::DownloadSyncFile(client, pb::FileID{}, Context::Background(), "tsync://a.jar", *part);
  // An unexpected success becomes a plain error without a payload. The case then fails on its
  // code, instead of reading error() from a result that holds a value.
  return fetched ? Error("the file arrived") : fetched.error();
}

// Several rows differ in one point to pin a rule. The text "disk full" alone gives Unknown, while
// ENOSPC gives DiskFull, so the wording does not decide. INTERNAL gives Unknown for a plain call
// but ModDownloadFailed for a file in a download run, and UNAVAILABLE remains ServiceUnreachable
// even there. RuntimeUnusable wins over the 503 it wraps, and a full disk wins although the
// network error stands first in the list.
TEST(PlayerError, EachFailureGetsTheCodeOfItsNextStep) {
  const struct {
    const char* name;
    Error error;
    const char* code;
  } cases[] = {
      {"service down", sync::StatusError(grpc::StatusCode::UNAVAILABLE, "connection refused"),
       ErrorCode::ServiceUnreachable},
      {"service slow", sync::StatusError(grpc::StatusCode::DEADLINE_EXCEEDED, "late"),
       ErrorCode::ServiceUnreachable},
      {"service refuses", sync::StatusError(grpc::StatusCode::PERMISSION_DENIED, "no"),
       ErrorCode::Unknown},
      {"no connection", Error("Could not resolve host").With(net::ConnectionFailed{}),
       ErrorCode::Network},
      {"too slow", Error("context deadline exceeded").With(DeadlineExceeded{}), ErrorCode::Network},
      {"error status", net::ErrHttpCode{503, "busy"}.AsError(), ErrorCode::ServerError},
      {"anything else", Error("disk full"), ErrorCode::Unknown},
      {"disk full", platform::SystemError("write", "a.jar", ENOSPC), ErrorCode::DiskFull},
      {"a file failed its check every time",
       downloadRun({Wrap(Error("sha1 doesn't match").With(net::DigestMismatch{}),
                         "3 attempts failed: sha1 doesn't match")}),
       ErrorCode::FileCheckFailed},
      {"files that could not connect",
       downloadRun({Error("Connection refused").With(net::ConnectionFailed{}),
                    Error("context deadline exceeded").With(DeadlineExceeded{})}),
       ErrorCode::Network},
      {"a file the host refused", downloadRun({net::ErrHttpCode{404, "gone"}.AsError()}),
       ErrorCode::ServerError},
      {"a modpack file the service would not send",
       downloadRun({modpackFileFailure(
           std::nullopt, sync::StatusError(grpc::StatusCode::NOT_FOUND, "no such file"))}),
       ErrorCode::ModDownloadFailed},
      {"a modpack file whose call was refused",
       downloadRun({modpackFileFailure(sync::StatusError(grpc::StatusCode::INTERNAL, "boom"),
                                       std::nullopt)}),
       ErrorCode::ModDownloadFailed},
      {"a modpack file while the service is down",
       downloadRun({modpackFileFailure(
           sync::StatusError(grpc::StatusCode::UNAVAILABLE, "connection refused"), std::nullopt)}),
       ErrorCode::ServiceUnreachable},
      {"a list the service refused is no file", sync::StatusError(grpc::StatusCode::INTERNAL, "x"),
       ErrorCode::Unknown},
      {"offline, nothing kept", NeedsNetworkError(), ErrorCode::NeedsNetwork},
      {"offline, kept files changed", FilesNeedNetworkError(3), ErrorCode::FilesNeedNetwork},
      {"offline, the game token ran out",
       SignInOfflineError(Error("Connection refused").With(net::ConnectionFailed{})),
       ErrorCode::SignInOffline},
      {"the runtime could not be repaired",
       Wrap(net::ErrHttpCode{503, "busy"}.AsError(), "java damaged: {}", "busy")
           .With(runtime::RuntimeUnusable{"java-runtime-gamma"}),
       ErrorCode::RuntimeUnusable},
      {"game files missing at the start", Error("2 game files").With(game::UnmatchedFiles{2}),
       ErrorCode::FilesMissing},
      {"the loader's installer failed", Error("exit status 1").With(meta::LoaderSetupFailed{}),
       ErrorCode::LoaderSetupFailed},
      {"the game's program did not start",
       Error("fork/exec java: Exec format error").With(platform::ProcessNotStarted{}),
       ErrorCode::GameNotStarted},
      {"a full disk outweighs the network",
       downloadRun({Error("Connection refused").With(net::ConnectionFailed{}),
                    platform::SystemError("open", "b.jar", ENOSPC)}),
       ErrorCode::DiskFull},
  };
  for (const auto& c : cases) {
    // The extra layer repeats the error's text but has no payload of its own, as a caller adding
    // context would. EXPECT_EQ lets the remaining rows run after a mismatch, and the row's name
    // tells which one failed.
    EXPECT_EQ(ForPlayer(Wrap(c.error, "unable to fetch: {}", c.error)).Code, c.code) << c.name;
  }
}

// The inner text shows up twice in the expected chain because the "list: {}" layer formats it into
// its own message. The "selector" layer does not, so its entry is that word alone: three layers,
// three entries.
TEST(PlayerError, TheChainNamesEveryLayerOutermostFirst) {
  const Error inner = sync::StatusError(grpc::StatusCode::UNAVAILABLE, "connection refused");
  const auto shown = ForPlayer(Wrap(Wrap(inner, "list: {}", inner), "selector"));
  // Comparing whole JSON objects also pins the field names and fails on an additional field, not
  // just on a wrong value.
  EXPECT_EQ(
      nlohmann::json(shown),
      (nlohmann::json{{"code", "service_unreachable"},
                      {"chain",
                       {"selector", "list: rpc error: code = Unavailable desc = connection refused",
                        "rpc error: code = Unavailable desc = connection refused"}}}));
}

}  // namespace
}  // namespace orvane::flow
