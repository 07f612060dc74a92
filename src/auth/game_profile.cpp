#include "auth/game_profile.hpp"

#include "net/body_limits.hpp"
#include "net/http_client.hpp"
#include "util/json_read.hpp"

namespace orvane::auth {

namespace {

// GET of the profile on the shared client; the body is read whatever the
// status, since an error answer is told apart by its missing id.
Result<std::string> fetchProfile(const Context& ctx, const Settings& settings,
                                 const std::string& gameToken) {
  net::HttpRequest request;
  request.method = "GET";
  request.url = settings.GameServicesBase + "/minecraft/profile";
  if (auto parsed = net::HttpClient::ParseURL(request.url); !parsed)
    return Fail(
        Wrap(parsed.error(), "unable to create the game profile request: {}", parsed.error()));
  request.headers = {"Authorization: Bearer " + gameToken};

  std::string body;
  const net::BodyHandler onBody = [&](long, std::string_view bytes) {
    return net::AppendWithin(body, bytes, net::kMaxJsonDocument);
  };
  net::HttpOutcome outcome = net::HttpClient::Shared().Do(ctx, request, onBody);
  if (outcome.status == 0) {
    Error cause = outcome.error ? *outcome.error : Error("no response");
    return Fail(Wrap(cause, "unable to ask for the game profile: {}", cause));
  }
  if (outcome.error)
    return Fail(Wrap(*outcome.error, "unable to read the game profile: {}", *outcome.error));
  return body;
}

}  // namespace

Result<Profile> RequestGameProfile(const Context& ctx, const Settings& settings,
                                   const std::string& gameToken) {
  auto body = fetchProfile(ctx, settings, gameToken);
  if (!body) return Fail(body.error());

  auto decoded = json::Decode<Profile>(*body);
  if (!decoded) {
    return Fail(Wrap(decoded.error(), "the game profile cannot be read: {}; data: {}",
                     decoded.error(), *body));
  }
  if (decoded->ID.empty()) return Fail("this account owns no game profile");
  Profile profile = std::move(*decoded);
  profile.AccessToken = gameToken;
  profile.MSToken.reset();
  return profile;
}

}  // namespace orvane::auth
