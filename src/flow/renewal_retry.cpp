#include "flow/renewal_retry.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "auth/oauth_client.hpp"
#include "util/log.hpp"

namespace orvane::flow {

namespace {
// Whether `pause` passed without `stop` being asked for.
bool waitFor(std::stop_token stop, std::chrono::milliseconds pause) {
  std::mutex mu;
  std::condition_variable_any woken;
  std::unique_lock lock(mu);
  woken.wait_for(lock, stop, pause, [] { return false; });
  return !stop.stop_requested();
}
}  // namespace

void RetryRenewalInBackground(const Context& ctx, SignalChannel& signals, Services& services,
                              std::shared_ptr<auth::Session> session) {
  if (!services.renewSession || !session) return;
  services.tasks.Spawn([ctx, &signals, &services, session = std::move(session)] {
    const auto stop = ctx.StopToken();
    auto pause = services.renewalRetry.first;
    while (waitFor(stop, pause)) {
      if (session->ID().empty()) return;  // signed out meanwhile
      auto renewed = services.renewSession(ctx, *session);
      if (renewed) {
        log::Info("saved sign-in renewed: the identity services answer again");
        signals.Send(SignInRenewed{}, stop);
        return;
      }
      if (renewed.error().Is<auth::GrantRefused>()) {
        log::Warning("saved sign-in refused at its renewal: {}", renewed.error());
        signals.Send(SignInExpired{}, stop);
        return;
      }
      pause = std::min(pause * 2, services.renewalRetry.longest);
      log::Info("saved sign-in still not renewed, next try in {} s: {}",
                std::chrono::duration_cast<std::chrono::seconds>(pause).count(), renewed.error());
    }
  });
}

}  // namespace orvane::flow
