#include "auth/xsts_token.hpp"

#include <nlohmann/json.hpp>

#include "net/request.hpp"
#include "util/json_read.hpp"

namespace orvane::auth {

Result<std::string> RequestXstsToken(const Context& ctx, const Settings& settings,
                                     const XboxUserTokenResponse& xbl) {
  XstsTokenRequest request;
  request.Properties.SandboxId = "RETAIL";
  request.Properties.UserTokens = {xbl.Token};
  request.RelyingParty = settings.GameServicesRelyingParty;
  request.TokenType = "JWT";

  XstsTokenResponse answer;
  auto posted =
      net::PostRequest(ctx, settings.XstsBase + "/xsts/authorize", ToJSON(request).dump(), answer);
  if (posted) return answer.Token;

  const Error& err = posted.error();
  if (const auto* status = err.Find<net::ErrHttpCode>(); status != nullptr && status->Code == 401) {
    auto code = json::Parse(status->Body).and_then([](const nlohmann::json& body) {
      return json::Optional<std::int64_t>(body, "XErr");
    });
    if (!code)
      return Fail(Wrap(code.error(), "an Xbox refusal that cannot be read: {}", code.error()));
    if (*code == kXErrNoXboxAccount) return Fail("this Microsoft account has no Xbox profile");
    if (*code == kXErrChildAccount)
      return Fail("a child's account that is not in a Microsoft family");
  }
  return Fail(err);
}

}  // namespace orvane::auth
