/*
 * Condenses an error into one code for the page plus the messages of its whole cause chain, ready
 * as JSON.
 */
#include "flow/player_error.hpp"

#include "net/http_client.hpp"
#include "net/request.hpp"
#include "sync/rpc_status.hpp"

namespace orvane::flow {

namespace {
const char* codeOf(const Error& error) {
  // The first match wins: an UNAVAILABLE sync status becomes service_unreachable before the
  // network checks are tried.
  switch (sync::CodeOf(error)) {
    case grpc::StatusCode::UNAVAILABLE:
    case grpc::StatusCode::DEADLINE_EXCEEDED:
      return ErrorCode::ServiceUnreachable;
    default:
      break;
  }
  if (error.Is<net::ConnectionFailed>() || error.Is<DeadlineExceeded>()) return ErrorCode::Network;
  if (error.Is<net::ErrHttpCode>()) return ErrorCode::ServerError;
  return ErrorCode::Unknown;
}
}  // namespace

PlayerError ForPlayer(const Error& error) {
  PlayerError out{codeOf(error), {}};
  // Starts at the error itself, so the chain has at least one entry.
  for (const Error* e = &error; e != nullptr; e = e->Cause()) out.Chain.push_back(e->Message());
  return out;
}

void to_json(nlohmann::json& j, const PlayerError& e) {
  j = {{"code", e.Code}, {"chain", e.Chain}};
}

}  // namespace orvane::flow
