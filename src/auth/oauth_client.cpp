/*
 * Builds the browser address that starts a sign-in and turns a code or a refresh token into an
 * OAuthToken by form posts to the token endpoint. Exchange and Refresh differ in the form fields
 * they hand to requestToken, which sends the request, sorts out refusals and decodes the answer.
 * The address and the form body both go through EncodeQuery, so callers pass raw values and escape
 * nothing themselves. Nothing is remembered between calls.
 */
#include "auth/oauth_client.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <nlohmann/json.hpp>

#include "net/body_limits.hpp"
#include "net/http_client.hpp"
#include "util/json_read.hpp"

namespace orvane::auth {

namespace {

// The separating spaces stay raw here; QueryEscape later turns each into "+", so "a" and "b"
// travel as "a+b".
std::string joinScopes(const std::vector<std::string>& scopes) {
  std::string out;
  for (const auto& s : scopes) {
    if (!out.empty()) out += ' ';
    out += s;
  }
  return out;
}

// "expires_in" comes as a number or, from some servers, as a numeric text.
struct ExpiresIn {
  long long seconds = 0;
};

Result<> ReadJSON(const nlohmann::json& value, ExpiresIn& out) {
  if (!value.is_string()) return json::ReadJSON(value, out.seconds);
  const auto& text = value.get_ref<const std::string&>();
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out.seconds);
  // from_chars stops at the first character that is no digit, so without the end check "3600s"
  // would pass as 3600. An empty text fails through ec.
  if (ec != std::errc() || end != text.data() + text.size())
    return Fail("{:?} is not a number of seconds", text);
  return {};
}

// A text member of an error answer, or nothing: the answer is failing already,
// and a malformed reason just goes unshown.
std::string reasonText(const nlohmann::json& j, const char* key) {
  // The outer test covers a member that could not be read as text, the inner one a member that is
  // absent; both end as an empty text.
  auto text = json::Optional<std::string>(j, key);
  return text && *text ? **text : std::string();
}

}  // namespace

std::string QueryEscape(std::string_view in) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(in.size());
  // The unsigned type keeps bytes above 127 from turning negative, which std::isalnum does not
  // accept and which would index kHex out of range. Byte 0xC3 becomes "%C3": 0xC3 >> 4 is 12, "C",
  // and 0xC3 & 15 is 3.
  for (unsigned char c : in) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string EncodeQuery(QueryParams params) {
  // Sorting looks at the raw keys, before escaping. It is stable, so parameters that share a key
  // keep the order in which they were given.
  std::stable_sort(params.begin(), params.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (const auto& [key, value] : params) {
    if (!out.empty()) out += '&';
    out += QueryEscape(key) + "=" + QueryEscape(value);
  }
  return out;
}

std::string AuthCodeURL(const OAuthConfig& conf, const std::string& state,
                        const QueryParams& extra) {
  QueryParams params = {{"response_type", "code"}, {"client_id", conf.ClientID}};
  if (!conf.RedirectURL.empty()) params.emplace_back("redirect_uri", conf.RedirectURL);
  if (!conf.Scopes.empty()) params.emplace_back("scope", joinScopes(conf.Scopes));
  if (!state.empty()) params.emplace_back("state", state);
  // Extras are appended, not merged: one that repeats a key from above is sent as a second
  // parameter, right after the first.
  params.insert(params.end(), extra.begin(), extra.end());
  // An endpoint that already carries a query is continued with "&"; a second "?" would become part
  // of its last value.
  const char joiner = conf.AuthURL.find('?') == std::string::npos ? '?' : '&';
  return conf.AuthURL + joiner + EncodeQuery(std::move(params));
}

namespace {

// One form POST to the token endpoint and its answer. Only the standard
// error code and description of a refusal reach the error's text; an
// "invalid_grant" refusal also carries GrantRefused.
Result<OAuthToken> requestToken(const Context& ctx, const OAuthConfig& conf, QueryParams form) {
  if (auto parsed = net::HttpClient::ParseURL(conf.TokenURL); !parsed)
    return Fail(Wrap(parsed.error(), "invalid token endpoint: {}", parsed.error()));
  net::HttpRequest request;
  request.method = "POST";
  request.url = conf.TokenURL;
  request.headers = {"Content-Type: application/x-www-form-urlencoded", "Accept: application/json"};
  request.body = EncodeQuery(std::move(form));

  std::string body;
  // The handler writes into the local body by reference, so body has to outlive the Do call.
  // AppendWithin gets kMaxJsonDocument as the bound on what is gathered.
  const net::BodyHandler onBody = [&](long, std::string_view bytes) {
    return net::AppendWithin(body, bytes, net::kMaxJsonDocument);
  };
  net::HttpOutcome outcome = net::HttpClient::Shared().Do(ctx, request, onBody);
  if (outcome.error) {
    return Fail(Wrap(*outcome.error, "cannot fetch token: {}", *outcome.error));
  }

  // With exceptions switched off, a malformed body gives a discarded value, for which is_object()
  // is false. A refusal with an HTML body is therefore still reported by its status.
  const nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  if (outcome.status < 200 || outcome.status > 299) {
    // The standard error answer names what went wrong; its text is shown, the
    // rest of the body is not (it is the server's, and may echo the request).
    std::string reason, code;
    if (j.is_object()) {
      code = reasonText(j, "error");
      reason = code;
      // An error "a" with description "b" reads "a: b"; a description alone stands without the
      // colon, and with neither the message gives just the status.
      if (auto description = reasonText(j, "error_description"); !description.empty())
        reason += (reason.empty() ? "" : ": ") + description;
    }
    Error refused = reason.empty()
                        ? Errorf("cannot fetch token: status {}", outcome.status)
                        : Errorf("cannot fetch token: status {}: {}", outcome.status, reason);
    // The test uses code, not reason, because reason may have the description appended by now.
    if (code == "invalid_grant") return Fail(std::move(refused).With(GrantRefused{}));
    return Fail(std::move(refused));
  }
  if (!j.is_object()) return Fail("cannot fetch token: the answer is not a JSON object");

  OAuthToken token;
  ExpiresIn expiresIn;
  auto read = json::Fields(j, "answer")
                  .Optional("access_token", token.AccessToken)
                  .Optional("token_type", token.TokenType)
                  .Optional("refresh_token", token.RefreshToken)
                  .Optional("expires_in", expiresIn)
                  .Done();
  if (!read) return Fail(Wrap(read.error(), "cannot fetch token: {}", read.error()));
  // A lifetime that is absent, zero or negative leaves Expiry empty, which TokenUsable takes as no
  // known expiry. Otherwise it counts from the moment the answer is decoded: 3600 gives one hour
  // from now.
  if (expiresIn.seconds > 0) {
    token.Expiry =
        std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()) +
        std::chrono::seconds(expiresIn.seconds);
  }
  // Every member above is read as optional, so this check is what makes the access token
  // mandatory.
  if (token.AccessToken.empty()) return Fail("server response missing access_token");
  return token;
}

}  // namespace

// The server checks the code against the redirect address and the challenge of the authorization
// request, so conf and verifier must be the ones that request was built from.
Result<OAuthToken> Exchange(const Context& ctx, const OAuthConfig& conf, const std::string& code,
                            const std::string& verifier) {
  return requestToken(ctx, conf,
                      {{"grant_type", "authorization_code"},
                       {"code", code},
                       {"redirect_uri", conf.RedirectURL},
                       {"client_id", conf.ClientID},
                       {"code_verifier", verifier}});
}

// A failure is returned as it came, so the GrantRefused payload set by requestToken reaches the
// caller.
Result<OAuthToken> Refresh(const Context& ctx, const OAuthConfig& conf,
                           const std::string& refreshToken) {
  auto token = requestToken(ctx, conf,
                            {{"grant_type", "refresh_token"},
                             {"refresh_token", refreshToken},
                             {"client_id", conf.ClientID},
                             {"scope", joinScopes(conf.Scopes)}});
  // A server may keep the refresh token it issued before.
  if (token && token->RefreshToken.empty()) token->RefreshToken = refreshToken;
  return token;
}

}  // namespace orvane::auth
