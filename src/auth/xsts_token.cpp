#include "auth/xsts_token.hpp"

#include <nlohmann/json.hpp>

#include "net/request.hpp"

namespace orvane::auth {

Result<std::string> receiveXSTSToken(const Settings& settings, const xbltResponse& xbl) {
  xstsRequest request;
  request.Properties.SandboxId = "RETAIL";
  request.Properties.UserTokens = {xbl.Token};
  request.RelyingParty = settings.GameServicesRelyingParty;
  request.TokenType = "JWT";

  xstsResponse answer;
  auto posted = net::PostRequest(Context::Background(), settings.XstsBase + "/xsts/authorize",
                                 ToJSON(request).dump(), answer);
  if (posted) return answer.Token;

  const Error& err = posted.error();
  if (const auto* status = err.Find<net::ErrHttpCode>(); status != nullptr && status->Code == 401) {
    nlohmann::json body;
    try {
      body = nlohmann::json::parse(status->Body);
    } catch (const std::exception& e) {
      Error cause(e.what());
      return Fail(Wrap(cause, "unknown xsts error; unable to deserialize: {}", cause));
    }
    if (!body.is_object()) {
      Error cause("the answer is not a JSON object");
      return Fail(Wrap(cause, "unknown xsts error; unable to deserialize: {}", cause));
    }
    if (auto it = body.find("XErr"); it != body.end() && it->is_number()) {
      const auto code = it->is_number_float() ? static_cast<std::int64_t>(it->get<double>())
                                              : it->get<std::int64_t>();
      if (code == kXErrNoXboxAccount) return Fail("xbox account doesn't exists");
      if (code == kXErrChildAccount) return Fail("a child account or not added to a family");
    }
  }
  return Fail(Wrap(err, "unable to get xsts token: {}", err));
}

}  // namespace orvane::auth
