#include "flow/player_error.hpp"

#include <cerrno>
#include <cstring>
#include <functional>

#include "net/http_client.hpp"
#include "net/part_fetch.hpp"
#include "net/request.hpp"
#include "net/scheduler.hpp"
#include "sync/rpc_status.hpp"

namespace orvane::flow {

namespace {
using Test = std::function<bool(const Error&)>;

// Every writer formats its errno with strerror, the unpackers and libzip
// included, so the text is the one mark a full disk leaves on all of them.
bool diskFull(const Error& error) {
  for (const Error* e = &error; e != nullptr; e = e->Cause()) {
    const auto& text = e->Message();
    if (text.find(std::strerror(ENOSPC)) != std::string::npos ||
        text.find(std::strerror(EDQUOT)) != std::string::npos)
      return true;
  }
  return false;
}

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
      {ErrorCode::DiskFull, diskFull},
      {ErrorCode::FileCheckFailed, [](const Error& e) { return e.Is<net::DigestMismatch>(); }},
      {ErrorCode::ServiceUnreachable, serviceUnreachable},
      {ErrorCode::Network,
       [](const Error& e) { return e.Is<net::ConnectionFailed>() || e.Is<DeadlineExceeded>(); }},
      {ErrorCode::ServerError, [](const Error& e) { return e.Is<net::ErrHttpCode>(); }},
  };
  for (const auto& step : steps) {
    if (anyOf(error, step.test)) return step.code;
  }
  return ErrorCode::Unknown;
}
}  // namespace

PlayerError ForPlayer(const Error& error) {
  PlayerError out{codeOf(error), {}};
  for (const Error* e = &error; e != nullptr; e = e->Cause()) out.Chain.push_back(e->Message());
  return out;
}

}  // namespace orvane::flow
