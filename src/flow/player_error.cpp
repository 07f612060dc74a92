#include "flow/player_error.hpp"

#include <functional>

#include "game/meta/fabric.hpp"
#include "game/run.hpp"
#include "game/runtime/unusable.hpp"
#include "net/http_client.hpp"
#include "net/part_fetch.hpp"
#include "net/request.hpp"
#include "net/scheduler.hpp"
#include "platform/process.hpp"
#include "platform/system_error.hpp"
#include "sync/rpc_status.hpp"
#include "sync/sync_file_info.hpp"

namespace orvane::flow {

namespace {
using Test = std::function<bool(const Error&)>;

bool serviceUnreachable(const Error& error) {
  const auto code = sync::CodeOf(error);
  return code == grpc::StatusCode::UNAVAILABLE || code == grpc::StatusCode::DEADLINE_EXCEEDED;
}

// Whether `error`, or any file a download run behind it could not fetch,
// passes `test`.
bool anyOf(const Error& error, const Test& test) {
  if (test(error)) return true;
  const auto* failures = error.Find<net::DownloadFailures>();
  if (failures == nullptr) return false;
  for (const auto& file : failures->Files) {
    if (test(file.Err)) return true;
  }
  return false;
}

const char* codeOf(const Error& error) {
  const struct {
    const char* code;
    Test test;
  } steps[] = {
      {ErrorCode::NeedsNetwork, [](const Error& e) { return e.Is<NoKeptPreparation>(); }},
      {ErrorCode::FilesNeedNetwork, [](const Error& e) { return e.Is<KeptFilesChanged>(); }},
      {ErrorCode::SignInOffline, [](const Error& e) { return e.Is<GameTokenRanOutOffline>(); }},
      {ErrorCode::DiskFull, platform::IsDiskFull},
      {ErrorCode::RuntimeUnusable, [](const Error& e) { return e.Is<runtime::RuntimeUnusable>(); }},
      {ErrorCode::FilesMissing, [](const Error& e) { return e.Is<game::UnmatchedFiles>(); }},
      {ErrorCode::LoaderSetupFailed,
       [](const Error& e) { return e.Is<meta::LoaderSetupFailed>(); }},
      {ErrorCode::GameNotStarted,
       [](const Error& e) { return e.Is<platform::ProcessNotStarted>(); }},
      {ErrorCode::FileCheckFailed, [](const Error& e) { return e.Is<net::DigestMismatch>(); }},
      {ErrorCode::ServiceUnreachable, serviceUnreachable},
      {ErrorCode::Network,
       [](const Error& e) { return e.Is<net::ConnectionFailed>() || e.Is<DeadlineExceeded>(); }},
      {ErrorCode::ServerError, [](const Error& e) { return e.Is<net::ErrHttpCode>(); }},
      {ErrorCode::ModDownloadFailed,
       [](const Error& e) { return e.Is<sync::ModpackFileNotDelivered>(); }},
  };
  for (const auto& step : steps) {
    if (anyOf(error, step.test)) return step.code;
  }
  return ErrorCode::Unknown;
}
}  // namespace

Error NeedsNetworkError() {
  return Error("this modpack needs the network").With(NoKeptPreparation{});
}

Error FilesNeedNetworkError(std::size_t count) {
  return Errorf("Files that need the network: {}", count).With(KeptFilesChanged{count});
}

Error SignInOfflineError(const Error& cause) {
  return Wrap(cause, "Can't sign in while offline — connect to the internet and try again: {}",
              cause)
      .With(GameTokenRanOutOffline{});
}

PlayerError ForPlayer(const Error& error) {
  return ForPlayer(codeOf(error), error);
}

PlayerError ForPlayer(const char* code, const Error& error) {
  PlayerError out{code, {}};
  for (const Error* e = &error; e != nullptr; e = e->Cause()) out.Chain.push_back(e->Message());
  return out;
}

}  // namespace orvane::flow
