/*
 * Turns gRPC statuses into error values and reads the code back out of them. Both StatusError
 * forms end in the same construction, which writes the code's name into the text and attaches the
 * code as a payload. CodeOf looks for that payload, and MayPass decides from CodeOf's answer, so
 * neither depends on the wording of the text.
 */
#include "sync/rpc_status.hpp"

#include <fmt/format.h>

namespace orvane::sync {

std::string CodeName(grpc::StatusCode code) {
  switch (code) {
    case grpc::StatusCode::OK:
      return "OK";
    case grpc::StatusCode::CANCELLED:
      return "Canceled";
    case grpc::StatusCode::UNKNOWN:
      return "Unknown";
    case grpc::StatusCode::INVALID_ARGUMENT:
      return "InvalidArgument";
    case grpc::StatusCode::DEADLINE_EXCEEDED:
      return "DeadlineExceeded";
    case grpc::StatusCode::NOT_FOUND:
      return "NotFound";
    case grpc::StatusCode::ALREADY_EXISTS:
      return "AlreadyExists";
    case grpc::StatusCode::PERMISSION_DENIED:
      return "PermissionDenied";
    case grpc::StatusCode::RESOURCE_EXHAUSTED:
      return "ResourceExhausted";
    case grpc::StatusCode::FAILED_PRECONDITION:
      return "FailedPrecondition";
    case grpc::StatusCode::ABORTED:
      return "Aborted";
    case grpc::StatusCode::OUT_OF_RANGE:
      return "OutOfRange";
    case grpc::StatusCode::UNIMPLEMENTED:
      return "Unimplemented";
    case grpc::StatusCode::INTERNAL:
      return "Internal";
    case grpc::StatusCode::UNAVAILABLE:
      return "Unavailable";
    case grpc::StatusCode::DATA_LOSS:
      return "DataLoss";
    case grpc::StatusCode::UNAUTHENTICATED:
      return "Unauthenticated";
    // A number outside the listed codes still gets a readable name: 42 becomes "Code(42)".
    default:
      return fmt::format("Code({})", static_cast<int>(code));
  }
}

Error StatusError(grpc::StatusCode code, std::string_view message) {
  return Errorf("rpc error: code = {} desc = {}", CodeName(code), message)
      .With(RpcStatus{code, std::string(message)});
}

Error StatusError(const grpc::Status& status) {
  return StatusError(status.error_code(), status.error_message());
}

grpc::StatusCode CodeOf(const Error& error) {
  // Find gives null for an error with no RpcStatus, such as one raised locally, and that reads as
  // UNKNOWN.
  const auto* status = error.Find<RpcStatus>();
  return status ? status->code : grpc::StatusCode::UNKNOWN;
}

bool MayPass(const Error& error) {
  switch (CodeOf(error)) {
    case grpc::StatusCode::UNAVAILABLE:
    case grpc::StatusCode::DEADLINE_EXCEEDED:
    case grpc::StatusCode::RESOURCE_EXHAUSTED:
    case grpc::StatusCode::ABORTED:
      return true;
    // UNKNOWN lands here too, so an error without a status counts as lasting.
    default:
      return false;
  }
}

}  // namespace orvane::sync
