// gRPC status errors as error values: the text reads
// "rpc error: code = Unavailable desc = ..." and the code and message travel as
// an RpcStatus payload that callers find through any wrapping.
#pragma once

#include <grpcpp/support/status.h>

#include <string>
#include <string_view>

#include "util/error.hpp"

namespace orvane::sync {

struct RpcStatus {
  grpc::StatusCode code = grpc::StatusCode::OK;
  std::string message;
};

// The canonical name of a status code: "Unavailable", "NotFound", ...
std::string CodeName(grpc::StatusCode code);

Error StatusError(grpc::StatusCode code, std::string_view message);
Error StatusError(const grpc::Status& status);

// The status code an error carries, UNKNOWN when it carries none.
grpc::StatusCode CodeOf(const Error& error);

// Whether the error's status says the service may answer a later try: it was
// unreachable, slow or busy.
bool MayPass(const Error& error);

}  // namespace orvane::sync
