// The two request helpers every outside call uses: one GET or POST with the
// launcher's fixed headers through the shared client, the answer delivered
// into a byte sink or decoded as JSON into a record. A failing status comes
// back as an error carrying an ErrHttpCode.
#pragma once

#include <concepts>
#include <functional>
#include <istream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "net/byte_sink.hpp"
#include "net/http_client.hpp"
#include "net/json_target.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::net {

inline constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/81.0.4044.138 Safari/537.36";

// Payload of the error for a response with status 400 or above. The error's
// text is "response code is <Code>"; find it through any wrapping with
// `err.Find<ErrHttpCode>()`.
struct ErrHttpCode {
  int Code = 0;
  std::string Body;  // the response body as received, up to its first 64 KiB

  std::string Text() const;
  // The error value itself (not wrapped), carrying this payload.
  orvane::Error AsError() const;
};

// Where a successful response body goes: raw bytes into a sink, or one JSON
// value decoded into a record. Implicit from either, so callers write
// `GetRequest(ctx, url, record)` or `GetRequest(ctx, url, sink)`.
class Destination {
 public:
  Destination() = default;                         // absent: a JSON decode that fails
  Destination(ByteSink& sink) : target_(&sink) {}  // NOLINT(google-explicit-constructor)
  Destination(JsonTarget record) : target_(std::move(record)) {}  // NOLINT
  template <class T>
  requires(!std::derived_from<std::remove_cvref_t<T>, ByteSink> &&
           !std::same_as<std::remove_cvref_t<T>, Destination> &&
           !std::same_as<std::remove_cvref_t<T>, JsonTarget> && !std::is_const_v<T>)
      Destination(T& record)
      : target_(JsonTarget(record)) {}  // NOLINT

  ByteSink* Sink() const {
    auto* s = std::get_if<ByteSink*>(&target_);
    return s != nullptr ? *s : nullptr;
  }
  const JsonTarget* Record() const { return std::get_if<JsonTarget>(&target_); }

 private:
  std::variant<JsonTarget, ByteSink*> target_;
};

// A POST body: a text is sent unchanged; any other record is sent as its JSON
// encoding.
class RequestBody {
 public:
  RequestBody(std::string text) : text_(std::move(text)) {}         // NOLINT
  RequestBody(std::string_view text) : text_(std::string(text)) {}  // NOLINT
  RequestBody(const char* text) : text_(std::string(text)) {}       // NOLINT
  template <class T>
  requires(!std::same_as<std::remove_cvref_t<T>, std::string> &&
           !std::same_as<std::remove_cvref_t<T>, std::string_view> &&
           !std::same_as<std::remove_cvref_t<T>, RequestBody> && !std::is_array_v<T> &&
           !std::is_pointer_v<T>) RequestBody(const T& record)  // NOLINT
      : encode_([&record]() -> std::string { return nlohmann::json(record).dump(); }) {}

  // The bytes to send; fails when the record cannot be encoded.
  Result<std::string> Encode() const;

 private:
  std::string text_;
  std::function<std::string()> encode_;
};

// GET `url` with "Accept" and "User-Agent" set. Sinks receive the body as it
// streams in and fail after 15 seconds without a byte; records are decoded
// from a body that must arrive within 15 seconds in all and be no larger than
// kMaxJsonDocument. Of a failing status's body only the first kMaxErrorBody
// bytes are read.
Result<> GetRequest(const Context& ctx, const std::string& url, Destination destination);

// GetRequest into a sink with `extraHeaders` sent after the fixed ones; every
// response header line goes to `onHeader` before the body reaches the sink.
Result<> GetRequest(const Context& ctx, const std::string& url, ByteSink& sink,
                    std::vector<std::string> extraHeaders, HeaderHandler onHeader);

// POST `body` to `url` with "Content-Type: application/json", "Accept" and
// "User-Agent"; the answer is delivered as for GetRequest.
Result<> PostRequest(const Context& ctx, const std::string& url, const RequestBody& body,
                     Destination destination);

// Delivers a successful body from `stream`: into a sink in passes of at most
// 64 KiB until the stream ends, or one JSON value into a record (what follows
// the value is not read).
Result<> DeserializeOrCopy(std::istream& stream, const Destination& destination);

}  // namespace orvane::net
