/*
 * Plays the sign-in services a launcher goes through, as four HTTP servers on the loopback host. A
 * browser gets a consent form and a one-time code, the code becomes an access and a refresh token,
 * and these lead through the user and XSTS tokens to a game token and the player's profile. Each
 * step accepts just what the step before it issued, looked up in token tables that all handlers
 * share under one mutex. A Behaviour value makes chosen steps fail. Start must come before the
 * base addresses are read, and Stop wakes held requests before it joins the threads.
 */
#include "identity/identity_services.hpp"

#include <date/date.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <condition_variable>
#include <nlohmann/json.hpp>
#include <set>

#include "util/html.hpp"
#include "world.hpp"

namespace orvane::devworld::identity {

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Counted from the moment of consent on the steady clock, so a change of the system time doesn't
// affect it.
constexpr auto kCodeLifetime = std::chrono::minutes(10);

// Gives two hex digits per byte, so 16 bytes become 32 characters. The result needs no escaping in
// HTML, JSON or a URL.
std::string randomText(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  RAND_bytes(raw.data(), static_cast<int>(raw.size()));
  std::string out;
  for (unsigned char c : raw) out += fmt::format("{:02x}", c);
  return out;
}

// base64url without padding of SHA-256, computed here on its own so that the
// demo world does not check the launcher with the launcher's own code.
std::string s256(const std::string& verifier) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(verifier.data(), verifier.size(), digest, &size, EVP_sha256(), nullptr);
  // The 32-byte digest needs 4 * ((32 + 2) / 3) = 44 characters, and one more for the zero byte
  // that EVP_EncodeBlock appends. Without its one "=" the result has 43 characters, the length
  // authorizePage asks of a challenge.
  std::string b64(4 * ((size + 2) / 3) + 1, '\0');
  const int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), digest, static_cast<int>(size));
  b64.resize(static_cast<std::size_t>(n));
  while (!b64.empty() && b64.back() == '=') b64.pop_back();
  for (char& c : b64) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return b64;
}

// PKCE allows 43 to 128 characters from the unreserved set. An empty or missing verifier fails on
// its length.
bool validVerifier(const std::string& v) {
  if (v.size() < 43 || v.size() > 128) return false;
  return v.find_first_not_of(
             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~") ==
         std::string::npos;
}

// Works byte by byte, so "a b" becomes "a%20b" and a UTF-8 letter becomes several escapes. The
// unsigned type matters, since isalnum is undefined for negative values.
std::string urlEscape(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

// The time is cut to whole seconds, so %T prints no fraction and the seven zeros in the format
// supply it.
std::string isoNow(std::chrono::seconds ahead = std::chrono::seconds(0)) {
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  return date::format("%FT%T.0000000Z", now + ahead);
}

void sendJSON(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void badRequest(httplib::Response& res, const std::string& why) {
  sendJSON(res, 400, {{"error", why}});
}

// Refusals of the token endpoint share this form: status 400, a code for programs, a text for
// people, and no caching.
void oauthError(httplib::Response& res, const std::string& error, const std::string& description) {
  res.set_header("Cache-Control", "no-store");
  sendJSON(res, 400, {{"error", error}, {"error_description", description}});
}

// Whether `uri` is a loopback redirect address of a native client:
// "http://localhost:<port>/" (or 127.0.0.1).
bool loopbackRedirect(const std::string& uri) {
  for (const char* prefix : {"http://localhost:", "http://127.0.0.1:"}) {
    const std::string p = prefix;
    // rfind with position 0 tests just the start of the string, so this is a prefix check; the
    // handlers below use it the same way.
    if (uri.rfind(p, 0) != 0) continue;
    const std::string rest = uri.substr(p.size());
    if (rest.size() < 2 || rest.back() != '/') return false;
    const std::string port = rest.substr(0, rest.size() - 1);
    return !port.empty() && port.size() <= 5 &&
           port.find_first_not_of("0123456789") == std::string::npos;
  }
  return false;
}

const char* kAuthorizePath = "/consumers/oauth2/v2.0/authorize";
const char* kTokenPath = "/consumers/oauth2/v2.0/token";

}  // namespace

// The servers' shared state. Handlers run on several threads, so the mutex guards the behaviour,
// the tables, the records and the hold flags. The functions record and now lock it themselves and
// must be called before a handler takes it, as std::mutex can't be locked twice by one thread.
struct IdentityServices::Impl {
  // What the authorization request asked for, kept on the server between showing the form and its
  // submission, so that the form needs to carry just an id.
  struct Pending {
    std::string clientID, redirectURI, state, challenge;
  };
  // What the code exchange is checked against; the client must repeat the same id and redirect
  // address and prove that it knows the verifier behind the challenge.
  struct Grant {
    std::string clientID, redirectURI, challenge;
    Clock::time_point expires;
    int player = 0;
  };
  // Whom a token was issued to, and until when it is accepted.
  struct Issued {
    // 1 means the second configured player, any other number the first. The default expiry lies at
    // the end of the clock's range, so a record made from a player alone doesn't expire.
    int player = 0;
    Clock::time_point expires = Clock::time_point::max();
  };
  using Tokens = std::map<std::string, Issued>;

  // A reference to the configuration in the owning IdentityServices, which must outlive this
  // object.
  const IdentityConfig& config;
  mutable std::mutex mu;
  Behaviour behaviour;
  std::map<std::string, Pending> pending;  // consent forms shown, by form id
  std::map<std::string, Grant> grants;     // codes not yet exchanged
  // One table per stage, so a token is accepted just where its kind belongs: a user token, for
  // example, is unknown to the profile request.
  Tokens msTokens, refreshTokens, userTokens, xstsTokens, gameTokens;
  // The user hash, chosen once per object. The Xbox answers hand it out in their claims, and
  // xboxLogin demands the same value back.
  std::string uhs = randomText(8);
  std::vector<Received> received;
  // Collects the codes and tokens issued here, and the codes, verifiers and refresh tokens that
  // clients sent, for Secrets.
  std::vector<std::string> secrets;

  // While this is true, profile requests wait inside their handler. The counter says how many are
  // waiting, and the condition variable reports changes of both.
  bool holdProfile = false;
  int profilesHeld = 0;
  std::condition_variable held;

  httplib::Server identity, user, xsts, game;
  std::vector<std::thread> threads;
  int identityPort = 0, userPort = 0, xstsPort = 0, gamePort = 0;

  explicit Impl(const IdentityConfig& c) : config(c) {}

  // Called first in each handler, so requests that are refused later are recorded too.
  void record(const char* service, const httplib::Request& req) {
    std::lock_guard lock(mu);
    received.push_back(
        {service, req.method, req.path, req.get_header_value("Content-Type"), req.body});
  }
  // Notes the value and gives it back, so it can wrap the expression that makes a token. The
  // caller must hold mu.
  std::string secret(std::string value) {
    secrets.push_back(value);
    return value;
  }
  // Returns the current behaviour, not a time. Handlers take this copy once, so a change by
  // SetBehaviour in the middle of a request doesn't mix two settings.
  Behaviour now() const {
    std::lock_guard lock(mu);
    return behaviour;
  }

  // The token's record when it was issued and has not expired (under mu).
  static const Issued* live(const Tokens& tokens, const std::string& token) {
    // The pointer leads into the map and stays valid while the entry exists, so callers keep mu
    // locked as long as they use it. A token counts as expired from the exact moment of its expiry
    // on.
    auto it = tokens.find(token);
    return it != tokens.end() && Clock::now() < it->second.expires ? &it->second : nullptr;
  }
  // A lifetime of 0 never ends, as "expires_in": 0 tells the launcher.
  static Issued issued(int player, std::chrono::seconds lifetime) {
    if (lifetime.count() <= 0) return {player};
    return {player, Clock::now() + lifetime};
  }
  const std::string& playerID(int player) const {
    return player == 1 ? config.SecondPlayerID : config.PlayerID;
  }
  const std::string& playerName(int player) const {
    return player == 1 ? config.SecondPlayerName : config.PlayerName;
  }

  // Runs once, from the constructor, before any server listens.
  void routes() {
    identity.Get(kAuthorizePath, [this](const auto& req, auto& res) { authorizePage(req, res); });
    identity.Post(kAuthorizePath, [this](const auto& req, auto& res) { consent(req, res); });
    identity.Post(kTokenPath, [this](const auto& req, auto& res) { token(req, res); });
    user.Post("/user/authenticate", [this](const auto& req, auto& res) { userAuth(req, res); });
    xsts.Post("/xsts/authorize", [this](const auto& req, auto& res) { xstsAuth(req, res); });
    game.Post("/authentication/login_with_xbox",
              [this](const auto& req, auto& res) { xboxLogin(req, res); });
    game.Get("/minecraft/profile", [this](const auto& req, auto& res) { profile(req, res); });
  }

  // --- identity platform -------------------------------------------------

  void authorizePage(const httplib::Request& req, httplib::Response& res) {
    record("identity", req);
    auto param = [&](const char* key) { return req.get_param_value(key); };
    // The checks run in order and the first failure is reported. It appears as a page with status
    // 400 and never as a redirect, since the redirect address itself may be what is wrong.
    std::string problem;
    if (param("client_id") != config.ClientID) {
      problem = "unknown client_id";
    } else if (!loopbackRedirect(param("redirect_uri"))) {
      problem = "redirect_uri is not a loopback address of this application";
    } else if (param("response_type") != "code") {
      problem = "response_type must be code";
    } else if (param("scope").find("XboxLive.signin") == std::string::npos ||
               param("scope").find("offline_access") == std::string::npos) {
      problem = "scope must include XboxLive.signin and offline_access";
    } else if (param("state").empty()) {
      problem = "state is missing";
    } else if (param("code_challenge").size() != 43 || param("code_challenge_method") != "S256") {
      problem = "a PKCE code_challenge with method S256 is required";
    }
    if (!problem.empty()) {
      res.status = 400;
      res.set_content("<!doctype html><title>Sign-in error</title><p>" + EscapeHtml(problem),
                      "text/html; charset=utf-8");
      return;
    }
    // This id is the one link between the page and the pending request. It must be stored before
    // the page goes out, or a quick submission would not find it.
    const std::string form = randomText(16);
    {
      std::lock_guard lock(mu);
      pending[form] = {param("client_id"), param("redirect_uri"), param("state"),
                       param("code_challenge")};
    }
    // Doubled braces in the style sheet are fmt's way to print a single one. The five single pairs
    // take the form's address, the player's name, the two account names and the form id, in this
    // order.
    res.set_content(
        fmt::format(R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Sign in - Orvane demo world</title>
<style>body{{font-family:sans-serif;background:#20232a;color:#eee;display:flex;justify-content:center}}
form{{margin-top:15vh;background:#2c313a;padding:2em;border-radius:8px;min-width:22em}}
button{{margin-right:1em;padding:.5em 1.5em}}</style></head>
<body><form method="post" action="{}">
<h1>Demo world sign-in</h1>
<p>Signed in as <strong id="player">{}</strong>.</p>
<p>The launcher asks to sign you in to Xbox Live and to keep access (XboxLive.signin, offline_access).</p>
<p><label>Account <select name="player" id="account">
<option value="0">{}</option><option value="1" id="secondAccount">{}</option></select></label></p>
<input type="hidden" name="form" value="{}">
<button type="submit" name="decision" value="allow" id="allow">Allow</button>
<button type="submit" name="decision" value="deny" id="deny">Deny</button>
</form></body></html>
)",
                    kAuthorizePath, EscapeHtml(config.PlayerName), EscapeHtml(config.PlayerName),
                    EscapeHtml(config.SecondPlayerName), form),
        "text/html; charset=utf-8");
  }

  // Handles the submitted form and sends the browser back to the launcher's address with either a
  // code or an error. The state goes along in both cases.
  void consent(const httplib::Request& req, httplib::Response& res) {
    record("identity", req);
    Pending p;
    const Behaviour b = now();
    std::string code;
    {
      std::lock_guard lock(mu);
      auto it = pending.find(req.get_param_value("form"));
      if (it == pending.end()) {
        res.status = 400;
        res.set_content("unknown or used consent form", "text/plain");
        return;
      }
      // Copied before the erase, because the redirect below still needs it. Erasing makes the form
      // good for one answer, so sending it twice gives a 400.
      p = it->second;
      pending.erase(it);
      // A code needs both: the configured behaviour must not be Deny, and the user must have
      // pressed Allow. Any other decision value counts as a denial.
      const bool allow =
          b.consent != Behaviour::Consent::Deny && req.get_param_value("decision") == "allow";
      if (allow) {
        code = secret("M.C" + randomText(24));
        // The code remembers the chosen account, and every later token takes the player from the
        // one before it. An account value other than "1" means the first player.
        grants[code] = {p.clientID, p.redirectURI, p.challenge, Clock::now() + kCodeLifetime,
                        req.get_param_value("player") == "1" ? 1 : 0};
      }
    }
    std::string state = p.state;
    // A fresh random state stands in for the launcher's own, so the launcher can be tested on
    // noticing the mismatch. The code in the same redirect is still a real one.
    if (b.consent == Behaviour::Consent::WrongState) state = randomText(18);
    std::string location = p.redirectURI + "?";
    if (!code.empty()) {
      location += "code=" + urlEscape(code);
    } else {
      location += "error=access_denied&error_description=" +
                  urlEscape(
                      "The user has denied access to the scope requested by the client "
                      "application.");
    }
    location += "&state=" + urlEscape(state);
    res.set_redirect(location, 302);
  }

  // Exchanges a code for tokens, or passes a refresh on. The order of the checks decides which
  // error a client sees when several things are wrong.
  void token(const httplib::Request& req, httplib::Response& res) {
    record("identity", req);
    // Comparing just the start lets a suffix such as "; charset=utf-8" through.
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0)
      return oauthError(res, "invalid_request", "the body must be form-encoded");
    auto param = [&](const char* key) { return req.get_param_value(key); };
    // Must come before the lock below, since refresh locks the same mutex itself.
    if (param("grant_type") == "refresh_token") return refresh(req, res);
    if (param("grant_type") != "authorization_code")
      return oauthError(res, "unsupported_grant_type",
                        "only authorization_code and refresh_token are served");
    const Behaviour b = now();
    std::lock_guard lock(mu);
    // Noted before any check, so that a wrong or reused code is among the secrets as well.
    secrets.push_back(param("code"));
    if (!param("code_verifier").empty()) secrets.push_back(param("code_verifier"));
    auto it = grants.find(param("code"));
    if (it == grants.end())
      return oauthError(res, "invalid_grant", "the code is unknown or was already used");
    // A copy, because the next line erases the entry while the checks below still need its fields.
    const Grant g = it->second;
    grants.erase(it);  // a code is good for one exchange, right or wrong
    if (Clock::now() > g.expires) return oauthError(res, "invalid_grant", "the code has expired");
    if (param("client_id") != g.clientID)
      return oauthError(res, "invalid_client", "client_id differs from the authorization");
    if (param("redirect_uri") != g.redirectURI)
      return oauthError(res, "invalid_grant", "redirect_uri differs from the authorization");
    if (!validVerifier(param("code_verifier")))
      return oauthError(res, "invalid_request", "a valid code_verifier is required");
    // The PKCE proof: the hash of the verifier sent now must equal the challenge sent with the
    // authorization request, which ties both requests to the same client.
    if (s256(param("code_verifier")) != g.challenge)
      return oauthError(res, "invalid_grant", "code_verifier does not match code_challenge");
    // The simulated refusal comes after the real checks, so a faulty request still gets its own
    // error; the code is used up all the same.
    if (b.token == Behaviour::Token::InvalidGrant)
      return oauthError(res, "invalid_grant", "the grant was revoked");
    issueMicrosoftTokens(res, g.player);
  }

  // The refresh-token grant: the client and scope of the sign-in, a refresh
  // token issued and not used yet; it is replaced by the new one.
  void refresh(const httplib::Request& req, httplib::Response& res) {
    auto param = [&](const char* key) { return req.get_param_value(key); };
    const Behaviour b = now();
    std::lock_guard lock(mu);
    secrets.push_back(param("refresh_token"));
    if (param("client_id") != config.ClientID)
      return oauthError(res, "invalid_client", "unknown client_id");
    if (param("scope").find("XboxLive.signin") == std::string::npos)
      return oauthError(res, "invalid_scope", "scope must include XboxLive.signin");
    auto it = refreshTokens.find(param("refresh_token"));
    if (it == refreshTokens.end())
      return oauthError(res, "invalid_grant", "the refresh token is unknown or was already used");
    // The player is read before the erase, which ends the entry the iterator points to.
    const int player = it->second.player;
    refreshTokens.erase(it);
    // The old token stays erased here, so trying it again gives the same error code.
    if (b.refresh == Behaviour::Refresh::InvalidGrant)
      return oauthError(res, "invalid_grant", "the refresh token was revoked");
    if (b.refresh == Behaviour::Refresh::ServerError) {
      // Put back under the same text, so that a retry can succeed once the behaviour is changed.
      refreshTokens[param("refresh_token")] = {player};  // not used up by a failure
      return sendJSON(res, 503, {{"error", "temporarily_unavailable"}});
    }
    issueMicrosoftTokens(res, player);
  }

  // A new access and refresh token pair for `player` (under mu).
  void issueMicrosoftTokens(httplib::Response& res, int player) {
    const std::string access = secret("EwA" + randomText(32));
    const std::string renewal = secret("M.R3_" + randomText(24));
    // Just the access token gets the configured lifetime. The refresh token below has no expiry
    // and ends when it is used.
    msTokens[access] = issued(player, config.TokenLifetime);
    refreshTokens[renewal] = {player};
    res.set_header("Cache-Control", "no-store");
    sendJSON(res, 200,
             {{"token_type", "bearer"},
              {"expires_in", config.TokenLifetime.count()},
              {"scope", "XboxLive.signin offline_access"},
              {"access_token", access},
              {"refresh_token", renewal},
              {"user_id", "demo-user"}});
  }

  // --- Xbox Live -----------------------------------------------------------

  // The JSON body of a request, or an answer 400 when it is not one.
  std::optional<json> jsonBody(const httplib::Request& req, httplib::Response& res) {
    // Shared by the Xbox and game login handlers. An empty result means that the answer has
    // already been sent, so the caller just returns.
    if (req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
      badRequest(res, "Content-Type must be application/json");
      return std::nullopt;
    }
    // With false as the last argument a syntax error gives a discarded value instead of an
    // exception. Valid JSON of another kind, such as a list, is refused as well.
    json j = json::parse(req.body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
      badRequest(res, "the body is not a JSON object");
      return std::nullopt;
    }
    return j;
  }

  // A missing key and a value that isn't a string both give an empty string, so callers can
  // compare at once and treat either case as a mismatch.
  static std::string text(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
  }

  // Has the form {"xui":[{"uhs":"..."}]}, the same in the user and the XSTS answer.
  json claims() const { return {{"xui", json::array({{{"uhs", uhs}}})}}; }

  // Turns a Microsoft access token into a user token. Wrong fields give 400 and an unknown or
  // expired ticket gives 401, so a test can tell a malformed request from a refused sign-in.
  void userAuth(const httplib::Request& req, httplib::Response& res) {
    record("user", req);
    auto body = jsonBody(req, res);
    if (!body) return;
    // "Properties" may be present with another type, and the default doesn't cover that, hence the
    // is_object checks below.
    const json props = body->value("Properties", json::object());
    const Behaviour b = now();
    std::lock_guard lock(mu);
    const std::string ticket = props.is_object() ? text(props, "RpsTicket") : "";
    if (!props.is_object() || text(props, "AuthMethod") != "RPS")
      return badRequest(res, "Properties.AuthMethod must be RPS");
    if (text(props, "SiteName") != config.SiteName)
      return badRequest(res, "Properties.SiteName must be " + config.SiteName);
    // The ticket is the access token behind "d=": the ticket "d=EwA12" looks up "EwA12". Without
    // the prefix even a valid token is refused.
    const Issued* ms = ticket.rfind("d=", 0) == 0 ? live(msTokens, ticket.substr(2)) : nullptr;
    if (ms == nullptr) return sendJSON(res, 401, json::object());
    if (text(*body, "RelyingParty") != config.XboxLiveRelyingParty)
      return badRequest(res, "RelyingParty must be " + config.XboxLiveRelyingParty);
    if (text(*body, "TokenType") != "JWT") return badRequest(res, "TokenType must be JWT");
    // Comes after the validation, so the simulated failure is seen just by requests that would
    // have succeeded.
    if (b.userAuth == Behaviour::UserAuth::ServerError) return sendJSON(res, 500, json::object());

    const std::string token = secret("eyJ0eXAiOiJKV1QifQ.user." + randomText(24));
    // The record has no expiry; NotAfter in the answer is information for the client and isn't
    // enforced here.
    userTokens[token] = {ms->player};
    json claimsJSON =
        b.userAuth == Behaviour::UserAuth::EmptyXui ? json{{"xui", json::array()}} : claims();
    sendJSON(res, 200,
             {{"IssueInstant", isoNow()},
              {"NotAfter", isoNow(std::chrono::hours(24 * 14))},
              {"Token", token},
              {"DisplayClaims", claimsJSON}});
  }

  // Turns a user token into an XSTS token for the game services, or refuses it with one of the
  // account errors the behaviour selects.
  void xstsAuth(const httplib::Request& req, httplib::Response& res) {
    record("xsts", req);
    auto body = jsonBody(req, res);
    if (!body) return;
    const json props = body->value("Properties", json::object());
    const Behaviour b = now();
    std::lock_guard lock(mu);
    if (!props.is_object() || text(props, "SandboxId") != "RETAIL")
      return badRequest(res, "Properties.SandboxId must be RETAIL");
    // Exactly one token is accepted; an empty list, two tokens or an entry that isn't a string
    // lead to the same 401 as an unknown token.
    const json tokens = props.value("UserTokens", json());
    const Issued* user = tokens.is_array() && tokens.size() == 1 && tokens[0].is_string()
                             ? live(userTokens, tokens[0].get<std::string>())
                             : nullptr;
    if (user == nullptr) return sendJSON(res, 401, json::object());
    if (text(*body, "RelyingParty") != config.GameServicesRelyingParty)
      return badRequest(res, "RelyingParty must be " + config.GameServicesRelyingParty);
    if (text(*body, "TokenType") != "JWT") return badRequest(res, "TokenType must be JWT");

    // The error number needs the 64-bit type: 2148916233 is larger than 2147483647, the greatest
    // 32-bit signed value.
    auto refuse = [&](std::int64_t xerr, const char* redirect) {
      sendJSON(res, 401,
               {{"Identity", "0"}, {"XErr", xerr}, {"Message", ""}, {"Redirect", redirect}});
    };
    // Reached just by valid requests. Each failing case answers and returns, and Issue goes on to
    // the token below.
    switch (b.xsts) {
      case Behaviour::Xsts::NoXboxAccount:
        return refuse(2148916233, "https://start.ui.xboxlive.com/CreateAccount");
      case Behaviour::Xsts::ChildAccount:
        return refuse(2148916238, "https://start.ui.xboxlive.com/AddChildToFamily");
      case Behaviour::Xsts::OtherXErr:
        return refuse(2148916235, "");
      case Behaviour::Xsts::NotJSON:
        // The same status as a refusal but with an HTML body, for a client that expects JSON in
        // every 401.
        res.status = 401;
        res.set_content("<html><body>Unauthorized</body></html>", "text/html");
        return;
      case Behaviour::Xsts::ServerError:
        return sendJSON(res, 500, json::object());
      case Behaviour::Xsts::Issue:
        break;
    }
    const std::string token = secret("eyJ0eXAiOiJKV1QifQ.xsts." + randomText(24));
    xstsTokens[token] = {user->player};
    sendJSON(res, 200,
             {{"IssueInstant", isoNow()},
              {"NotAfter", isoNow(std::chrono::hours(16))},
              {"Token", token},
              {"DisplayClaims", claims()}});
  }

  // --- game services ---------------------------------------------------------

  void xboxLogin(const httplib::Request& req, httplib::Response& res) {
    record("game", req);
    auto body = jsonBody(req, res);
    if (!body) return;
    const Behaviour b = now();
    std::lock_guard lock(mu);
    const std::string identityToken = text(*body, "identityToken");
    // With the user hash "ab12" and the token "T" the client must send "XBL3.0 x=ab12;T". A wrong
    // hash fails like a wrong token, with 401.
    const std::string prefix = "XBL3.0 x=" + uhs + ";";
    const Issued* xstsToken = identityToken.rfind(prefix, 0) == 0
                                  ? live(xstsTokens, identityToken.substr(prefix.size()))
                                  : nullptr;
    if (xstsToken == nullptr) {
      return sendJSON(res, 401,
                      {{"path", "/authentication/login_with_xbox"},
                       {"errorMessage", "Invalid app registration or identity token"}});
    }
    if (b.xboxLogin == Behaviour::XboxLogin::ServerError) return sendJSON(res, 500, json::object());
    const std::string token = secret("eyJraWQiOiJhYyJ9.game." + randomText(24));
    // Unlike the two Xbox tokens this one can expire, and expires_in in the answer gives the same
    // number of seconds.
    gameTokens[token] = issued(xstsToken->player, config.GameTokenLifetime);
    // The user name here is a fixed text, the same for both players; the player's own name and id
    // come from the profile request.
    sendJSON(res, 200,
             {{"username", "5e2c7a10-3f4b-4d6e-9a8b-7c6d5e4f3a21"},
              {"roles", json::array()},
              {"access_token", token},
              {"token_type", "Bearer"},
              {"expires_in", config.GameTokenLifetime.count()}});
  }

  // Last step of the chain: it maps a game token to the player. HoldProfile can stop a request
  // here, which lets a test act while it is still open.
  void profile(const httplib::Request& req, httplib::Response& res) {
    record("game", req);
    // Read before the wait, so a behaviour set while this request is held applies to later
    // requests and not to this one.
    const Behaviour b = now();
    std::unique_lock lock(mu);
    if (holdProfile) {
      // The notification wakes WaitProfileHeld, which watches this counter through the same
      // condition variable.
      ++profilesHeld;
      held.notify_all();
      // Waiting gives up the mutex, so the other handlers and ReleaseProfile can go on. The
      // condition is tested again after each wake-up, as the variable also signals newly held
      // requests.
      held.wait(lock, [&] { return !holdProfile; });
      --profilesHeld;
    }
    const std::string auth = req.get_header_value("Authorization");
    // Looked up after the wait, so a token that expires while the request is held is refused.
    const Issued* holder =
        auth.rfind("Bearer ", 0) == 0 ? live(gameTokens, auth.substr(7)) : nullptr;
    if (holder == nullptr) {
      return sendJSON(res, 401,
                      {{"path", "/minecraft/profile"},
                       {"errorType", "UNAUTHORIZED"},
                       {"error", "UNAUTHORIZED"},
                       {"errorMessage", ""},
                       {"developerMessage", ""}});
    }
    switch (b.profile) {
      // The token is valid but its account has no game profile, which is why this is a 404 and not
      // a 401.
      case Behaviour::Profile::NoProfile:
        return sendJSON(
            res, 404,
            {{"path", "/minecraft/profile"},
             {"errorType", "NOT_FOUND"},
             {"error", "NOT_FOUND"},
             {"errorMessage", "The server has not found anything matching the request URI"},
             {"developerMessage", "The server has not found anything matching the request URI"}});
      case Behaviour::Profile::NotJSON:
        res.status = 502;
        res.set_content("<html>Bad Gateway</html>", "text/html");
        return;
      case Behaviour::Profile::Found:
        break;
    }
    sendJSON(res, 200,
             {{"id", playerID(holder->player)},
              {"name", playerName(holder->player)},
              {"skins", json::array({{{"id", "6a1f0c1e-0000-4000-8000-000000000001"},
                                      {"state", "ACTIVE"},
                                      {"variant", "CLASSIC"},
                                      {"alias", "STEVE"}}})},
              {"capes", json::array()}});
  }
};

// Impl keeps a reference to the configuration, so it is given the member config_ and not the
// parameter, which has been moved from and ends with the constructor.
IdentityServices::IdentityServices(IdentityConfig config)
    : config_(std::move(config)), impl_(std::make_unique<Impl>(config_)) {
  impl_->routes();
}

IdentityServices::~IdentityServices() {
  Stop();
}

// Binds and starts the four servers one after another. Each is serving before the next is bound,
// and the first port that can't be had ends the whole start.
Result<> IdentityServices::Start() {
  struct Entry {
    httplib::Server* server;
    int wanted;
    int* port;
    const char* name;
  };
  Impl& m = *impl_;
  // The entries hold pointers into Impl, so the loop can work on copies and still set the real
  // ports.
  for (Entry e : {Entry{&m.identity, config_.IdentityPort, &m.identityPort, "identity"},
                  Entry{&m.user, config_.UserAuthPort, &m.userPort, "user authentication"},
                  Entry{&m.xsts, config_.XstsPort, &m.xstsPort, "XSTS"},
                  Entry{&m.game, config_.GameServicesPort, &m.gamePort, "game services"}}) {
    e.server->new_task_queue = [] { return new httplib::ThreadPool(4); };
    // One request per connection: a stop then never waits for idle ones.
    e.server->set_keep_alive_max_count(1);
    // A wanted port of 0 lets the system choose. Impl begins with every port at 0, so a failed
    // bind leaves 0 or a negative number, and the test below catches both.
    if (e.wanted == 0) {
      *e.port = e.server->bind_to_any_port(kHost);
    } else if (e.server->bind_to_port(kHost, e.wanted)) {
      *e.port = e.wanted;
    }
    if (*e.port <= 0) {
      // Ends the servers that earlier turns of the loop have already started.
      Stop();
      return Fail("unable to listen for the {} service on {}:{}", e.name, kHost, e.wanted);
    }
    // The server's pointer is copied into the thread, because the loop's own entry is gone after
    // this turn.
    m.threads.emplace_back([s = e.server] { s->listen_after_bind(); });
    // A stop before the serving loop runs would be lost.
    for (int i = 0; i < 10000 && !e.server->is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return {};
}

// Held profile requests are released first, or the join would wait for handlers that nobody wakes.
// Clearing the threads leaves nothing to join for a later call, such as the destructor's.
void IdentityServices::Stop() {
  Impl& m = *impl_;
  ReleaseProfile();
  for (auto* s : {&m.identity, &m.user, &m.xsts, &m.game}) s->stop();
  for (auto& t : m.threads) {
    if (t.joinable()) t.join();
  }
  m.threads.clear();
}

std::string IdentityServices::IdentityBase() const {
  return BaseURL(impl_->identityPort);
}
std::string IdentityServices::UserAuthBase() const {
  return BaseURL(impl_->userPort);
}
std::string IdentityServices::XstsBase() const {
  return BaseURL(impl_->xstsPort);
}
std::string IdentityServices::GameServicesBase() const {
  return BaseURL(impl_->gamePort);
}

// Call it after Start: the four addresses contain the ports found there. The remaining values are
// the ones the handlers compare requests with, so a launcher set up this way is accepted.
auth::Settings IdentityServices::LauncherSettings() const {
  auth::Settings s;
  s.IdentityBase = IdentityBase();
  s.UserAuthBase = UserAuthBase();
  s.XstsBase = XstsBase();
  s.GameServicesBase = GameServicesBase();
  s.ClientID = config_.ClientID;
  s.SiteName = config_.SiteName;
  s.XboxLiveRelyingParty = config_.XboxLiveRelyingParty;
  s.GameServicesRelyingParty = config_.GameServicesRelyingParty;
  return s;
}

// Takes effect for requests that read the behaviour after this call; a request already under way
// keeps its copy.
void IdentityServices::SetBehaviour(const Behaviour& behaviour) {
  std::lock_guard lock(impl_->mu);
  impl_->behaviour = behaviour;
}

// Gives the first player an access token as if the browser part were done, so a test can begin at
// the user authentication step.
std::string IdentityServices::IssueMicrosoftToken() {
  std::lock_guard lock(impl_->mu);
  const std::string token = impl_->secret("EwA" + randomText(32));
  impl_->msTokens[token] = Impl::issued(0, config_.TokenLifetime);
  return token;
}

// Also for the first player. The token has no expiry but works for one refresh, which replaces it.
std::string IdentityServices::IssueRefreshToken() {
  std::lock_guard lock(impl_->mu);
  const std::string token = impl_->secret("M.R3_" + randomText(24));
  impl_->refreshTokens[token] = {0};
  return token;
}

// Affects profile requests that reach their check from now on; they stay open until ReleaseProfile
// or Stop.
void IdentityServices::HoldProfile() {
  std::lock_guard lock(impl_->mu);
  impl_->holdProfile = true;
}

// Wakes every held request, not just one, and each then finishes its normal checks.
void IdentityServices::ReleaseProfile() {
  std::lock_guard lock(impl_->mu);
  impl_->holdProfile = false;
  impl_->held.notify_all();
}

// Returns true once at least that many requests are held at the same time, and false when the
// timeout passes first. A count of 0 returns true at once.
bool IdentityServices::WaitProfileHeld(int count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(impl_->mu);
  return impl_->held.wait_for(lock, timeout, [&] { return impl_->profilesHeld >= count; });
}

// A copy made under the lock, so the caller can go through it while the servers keep adding
// requests.
std::vector<Received> IdentityServices::Requests() const {
  std::lock_guard lock(impl_->mu);
  return impl_->received;
}

std::vector<std::string> IdentityServices::Secrets() const {
  std::lock_guard lock(impl_->mu);
  return impl_->secrets;
}

}  // namespace orvane::devworld::identity
