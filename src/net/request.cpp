/*
 * Builds GET and POST requests, runs them through the shared client and turns the outcome into a
 * result. The body callback sorts bytes as they arrive: the start of an error body is kept for the
 * error, a sink gets its bytes at once, and a record's JSON is gathered and decoded after the
 * transfer. The outcome is then judged in a fixed order: no status, a failing status, a broken
 * transfer, success.
 */
#include "net/request.hpp"

#include <array>
#include <sstream>

#include "net/body_limits.hpp"
#include "net/http_client.hpp"

namespace orvane::net {

namespace {

constexpr std::size_t kCopyPass = 64 * 1024;

enum class Method { Get, Post };

// Runs one request and maps its outcome onto the messages callers rely on.
Result<> perform(const Context& ctx, HttpRequest request, const Destination& destination,
                 Method method) {
  ByteSink* sink = destination.Sink();
  // A sink may take a long body, so only a stall ends it; a record's body has a limit on the whole
  // time.
  request.limit = sink != nullptr ? TimeLimit::Stall : TimeLimit::Overall;

  std::string document;   // a record's JSON, decoded once complete
  std::string errorBody;  // the start of a failing status's body
  const BodyHandler onBody = [&](long status, std::string_view bytes) -> Result<> {
    if (status >= 400) {
      // The substr keeps errorBody from growing past kMaxErrorBody, so the subtraction cannot wrap
      // below zero. With 10 bytes of room, a piece of 50 adds 10 and the failure below asks for
      // the transfer to stop.
      errorBody.append(bytes.substr(0, kMaxErrorBody - errorBody.size()));
      if (errorBody.size() < kMaxErrorBody) return {};
      return Fail(Error("the error body kept is complete").With(StopTransfer{}));
    }
    if (sink != nullptr) return sink->Write(bytes);
    // Text for a record is bounded because it is held in memory until complete.
    return AppendWithin(document, bytes, kMaxJsonDocument);
  };
  HttpOutcome outcome = HttpClient::Shared().Do(ctx, request, onBody);

  if (outcome.status == 0) {
    // No final response headers arrived: the request itself failed.
    Error cause = outcome.error ? *outcome.error : Error("no response");
    if (method == Method::Get) return Fail(Wrap(cause, "unable to send get request: {}", cause));
    return Fail(Wrap(cause, "unable to send post request: {}", cause));
  }

  if (outcome.status >= 400) {
    // A GET whose error body broke off reports the transfer's error in place of an ErrHttpCode, so
    // callers that look for the code do not find one.
    if (outcome.error && method == Method::Get)
      return Fail(Wrap(*outcome.error, "unable to read response body: {}", *outcome.error));
    // A POST keeps whatever part of the body arrived.
    return Fail(ErrHttpCode{static_cast<int>(outcome.status), std::move(errorBody)}.AsError());
  }

  if (sink != nullptr) {
    // The sink may already hold part of the body by now; undoing that is left to the caller.
    if (outcome.error)
      return Fail(Wrap(*outcome.error, "unable to read a data block: {}", *outcome.error));
    return {};
  }
  if (outcome.error)
    return Fail(Wrap(*outcome.error, "unable to deserialize response: {}", *outcome.error));
  // No sink is set here, so the call below takes its record branch.
  std::istringstream stream(std::move(document));
  return DeserializeOrCopy(stream, destination);
}

Result<> get(const Context& ctx, const std::string& url, const Destination& destination,
             std::vector<std::string> extraHeaders, HeaderHandler onHeader) {
  // Parsed only to fail early with its own message; the request carries the text of `url`.
  if (auto parsed = HttpClient::ParseURL(url); !parsed)
    return Fail(Wrap(parsed.error(), "unable create get request: {}", parsed.error()));
  HttpRequest request;
  request.method = "GET";
  request.url = url;
  request.headers = {"Accept: */*", std::string("User-Agent: ") + kUserAgent};
  for (auto& header : extraHeaders) request.headers.push_back(std::move(header));
  request.onHeader = std::move(onHeader);
  return perform(ctx, std::move(request), destination, Method::Get);
}

}  // namespace

std::string ErrHttpCode::Text() const {
  return fmt::format("response code is {}", Code);
}

orvane::Error ErrHttpCode::AsError() const {
  return orvane::Error(Text()).With(*this);
}

Result<std::string> RequestBody::Encode() const {
  // encode_ is set only for records, so an empty function means the text is sent as it is.
  if (!encode_) return text_;
  try {
    // Reads the record through the reference taken at construction, so the record must still be
    // alive. The JSON library throws, for example on text that is not valid UTF-8, and the catch
    // turns that into a failed result.
    return encode_();
  } catch (const std::exception& e) {
    return Fail("{}", e.what());
  }
}

Result<> GetRequest(const Context& ctx, const std::string& url, Destination destination) {
  return get(ctx, url, destination, {}, nullptr);
}

Result<> GetRequest(const Context& ctx, const std::string& url, ByteSink& sink,
                    std::vector<std::string> extraHeaders, HeaderHandler onHeader) {
  // `sink` converts to a Destination that points at it and lasts for this call.
  return get(ctx, url, sink, std::move(extraHeaders), std::move(onHeader));
}

Result<> PostRequest(const Context& ctx, const std::string& url, const RequestBody& body,
                     Destination destination) {
  // Encoded before the URL is parsed, so when both are bad the body's error is the one reported.
  auto encoded = body.Encode();
  if (!encoded) return Fail(Wrap(encoded.error(), "unable to serialize body: {}", encoded.error()));
  if (auto parsed = HttpClient::ParseURL(url); !parsed)
    return Fail(Wrap(parsed.error(), "unable to create post request: {}", parsed.error()));
  HttpRequest request;
  request.method = "POST";
  request.url = url;
  request.body = std::move(*encoded);
  request.headers = {"Content-Type: application/json", "Accept: */*",
                     std::string("User-Agent: ") + kUserAgent};
  return perform(ctx, std::move(request), destination, Method::Post);
}

Result<> DeserializeOrCopy(std::istream& stream, const Destination& destination) {
  if (ByteSink* sink = destination.Sink()) {
    std::string pass(kCopyPass, '\0');
    for (;;) {
      stream.read(pass.data(), static_cast<std::streamsize>(pass.size()));
      // The last read is usually short and sets eof and fail together, so the byte count decides
      // what is delivered, and the eof test comes after the write. A stream of 150 KiB arrives as
      // 64, 64 and 22 KiB; an empty one never calls the sink.
      const auto got = static_cast<std::size_t>(stream.gcount());
      if (got > 0) {
        if (auto w = sink->Write(std::string_view(pass.data(), got)); !w)
          return Fail(Wrap(w.error(), "unable to read a data block: {}", w.error()));
      }
      if (stream.eof() || got == 0) break;
      if (stream.bad()) return Fail("unable to read a data block: read error");
    }
    // Catches a read error that brought no bytes, which leaves the loop through the `got == 0`
    // test.
    if (stream.bad()) return Fail("unable to read a data block: read error");
    return {};
  }
  const JsonTarget* record = destination.Record();
  // A default Destination holds an empty JsonTarget, not a null one, so both cases are tested.
  if (record == nullptr || !*record) return Fail("unable to deserialize response: no destination");
  if (auto decoded = record->Decode(stream); !decoded)
    return Fail(Wrap(decoded.error(), "unable to deserialize response: {}", decoded.error()));
  return {};
}

}  // namespace orvane::net
