/*
 * Checks what ForPlayer makes of an error chain: a code and the texts of its layers. The first
 * test runs a table of failures through one Wrap each, and the second compares the JSON form of an
 * error wrapped twice.
 */
#include "flow/player_error.hpp"

#include <gtest/gtest.h>

#include "net/http_client.hpp"
#include "net/request.hpp"
#include "sync/rpc_status.hpp"

namespace orvane::flow {
namespace {

// PERMISSION_DENIED is a gRPC status like UNAVAILABLE, yet it maps to Unknown, so the status code
// decides and not the kind of error.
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
  };
  for (const auto& c : cases) {
    // The wrapper is now the outermost error, so ForPlayer has to look beneath it to find the
    // cause.
    EXPECT_EQ(ForPlayer(Wrap(c.error, "unable to fetch: {}", c.error)).Code, c.code) << c.name;
  }
}

TEST(PlayerError, TheChainNamesEveryLayerOutermostFirst) {
  const Error inner = sync::StatusError(grpc::StatusCode::UNAVAILABLE, "connection refused");
  // The first Wrap formats the cause into its own text, so that text shows up twice in the chain.
  const auto shown = ForPlayer(Wrap(Wrap(inner, "list: {}", inner), "selector"));
  EXPECT_EQ(
      nlohmann::json(shown),
      (nlohmann::json{{"code", "service_unreachable"},
                      {"chain",
                       {"selector", "list: rpc error: code = Unavailable desc = connection refused",
                        "rpc error: code = Unavailable desc = connection refused"}}}));
}

}  // namespace
}  // namespace orvane::flow
