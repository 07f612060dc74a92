// The one process-wide HTTP client. Every request of the launcher goes through
// a single libcurl multi handle driven by one I/O thread, so connections, DNS
// answers and TLS sessions are reused across all callers. Redirects are
// followed (at most 10, never from https to anything but https), a proxy is
// taken from the environment (http_proxy, https_proxy, no_proxy) and no
// cookies are kept.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::net {

// How long a request may take. Requests whose answer is decoded in memory are
// bounded as a whole; requests that stream into a file are bounded by the time
// without any incoming byte, so a large file on a slow link still finishes.
enum class TimeLimit {
  Overall,  // connection, sending, headers and the whole body within the limit
  Stall,    // no byte (headers or body) for the limit, counted from the start
};

inline constexpr std::chrono::milliseconds kRequestTimeLimit{15'000};

// Receives each header line of every response (redirects included, each
// starting with its status line), on the client's I/O thread.
using HeaderHandler = std::function<void(std::string_view line)>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers;  // "Name: value", sent in this order
  std::optional<std::string> body;   // sent as is when present
  TimeLimit limit = TimeLimit::Overall;
  std::chrono::milliseconds timeLimit = kRequestTimeLimit;
  HeaderHandler onHeader;  // optional
};

// Receives the body of the final response in passes of about 128 KiB, in
// order, together with that response's status. Runs on the thread that called
// Do, so slow work (writing, hashing) overlaps with receiving; the transfer
// waits while a few passes are queued for it. An error aborts the transfer.
using BodyHandler = std::function<Result<>(long status, std::string_view bytes)>;

// Payload of a body handler's error that ends the transfer early without
// failing it: the handler has all it wants of the body.
struct StopTransfer {};

// Payload of a transfer that broke off (no connection, name not resolved,
// connection lost or timed out): the network, not the answer, is at fault.
struct ConnectionFailed {};

// The schemes a redirect of a request for `url` may lead to: an https
// request follows https only, so a token sent over TLS never goes out in
// the clear; a plain http request may be upgraded.
std::string_view RedirectProtocolsFor(std::string_view url);

struct HttpOutcome {
  // Status of the final response; 0 when its headers never arrived.
  long status = 0;
  // Set when the transfer failed (connection, time limit, cancellation, or
  // the body handler's own error).
  std::optional<Error> error;
  // The error came from the body handler rather than the transport.
  bool handlerFailed = false;
};

class HttpClient {
 public:
  // The process-wide client; created on first use and never destroyed.
  static HttpClient& Shared();

  // Sends `request` and blocks until the response is complete, failed, timed
  // out, or `ctx` ends (the transfer is then aborted at once).
  HttpOutcome Do(const Context& ctx, const HttpRequest& request, const BodyHandler& onBody);

  // Validates an address the way the client will use it.
  static Result<> ParseURL(const std::string& url);

  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  struct Impl;

 private:
  HttpClient();
  ~HttpClient();
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::net
