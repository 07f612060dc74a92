#include "auth/session_renewal.hpp"

#include "auth/mojang.hpp"
#include "auth/msauth.hpp"
#include "util/log.hpp"

namespace orvane::auth {

namespace {

Instant now() {
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

// Due for renewal when it ends within `margin`, or when its end was never
// recorded (session files older than the record): one renewal records it.
bool gameTokenDue(const Profile& profile, std::chrono::seconds margin) {
  return profile.AccessToken.empty() || !profile.AccessTokenExpiry ||
         *profile.AccessTokenExpiry - margin < now();
}

// Replaces the session's profile when it still holds the same account: a
// sign-out or another sign-in meanwhile wins over the renewal.
Result<> store(Session& session, const Profile& profile) {
  bool same = false;
  // The comparison and the replacement share one Update call, hence one hold of the session's
  // lock; in two steps, a sign-out between them could be overwritten.
  session.Update([&](SessionData& current) {
    same = current.Profile.ID == profile.ID;
    if (same) current.Profile = profile;
  });
  if (!same) return Fail("the account changed during the renewal");
  if (auto saved = session.Save(); !saved)
    return Fail(Wrap(saved.error(), "unable to save session: {}", saved.error()));
  return {};
}

// A refused refresh token, and the tokens it stood behind, are of no more
// use: they leave the file, and the account's id and name stay.
void forgetTokens(Session& session, const std::string& id) {
  bool same = false;
  session.Update([&](SessionData& current) {
    same = current.Profile.ID == id;
    if (!same) return;
    current.Profile.AccessToken.clear();
    current.Profile.AccessTokenExpiry.reset();
    current.Profile.MSToken.reset();
  });
  if (!same) return;
  log::Info("refused sign-in: its tokens removed from the session");
  if (auto saved = session.Save(); !saved) log::Error("unable to save session: {}", saved.error());
}

}  // namespace

bool GameTokenValid(const Profile& profile) {
  if (profile.AccessToken.empty()) return false;
  return !profile.AccessTokenExpiry || *profile.AccessTokenExpiry >= now();
}

bool Renewable(const SessionData& data) {
  return !data.Profile.ID.empty() && data.Profile.MSToken &&
         !data.Profile.MSToken->RefreshToken.empty();
}

Result<> SessionRenewer::Renew(const Context& ctx, Session& session) {
  std::lock_guard lock(mu_);
  const SessionData data = session.Snapshot();
  if (data.Profile.ID.empty()) return Fail("no account to renew");
  const bool microsoftEnded = !TokenUsable(data.Profile.MSToken);
  const bool gameEnding = gameTokenDue(data.Profile, settings_.GameTokenMargin);
  if (!microsoftEnded && !gameEnding) return {};

  Profile profile = data.Profile;
  if (microsoftEnded) {
    if (!Renewable(data)) return Fail(Error("no refresh token").With(GrantRefused{}));
    auto fresh = Refresh(ctx, MicrosoftOAuthConfig(settings_.IdentityBase, settings_.ClientID),
                         data.Profile.MSToken->RefreshToken);
    if (!fresh) {
      if (fresh.error().Is<GrantRefused>()) forgetTokens(session, data.Profile.ID);
      return Fail(Wrap(fresh.error(), "unable to refresh sign-in: {}", fresh.error()));
    }
    profile.MSToken = std::move(*fresh);
    log::Info("microsoft sign-in refreshed");
    // Kept at once: the server may have retired the refresh token just used.
    if (auto stored = store(session, profile); !stored) return stored;
  }
  if (gameEnding) {
    auto renewed = RequestMojangProfile(ctx, settings_, profile.MSToken);
    if (!renewed)
      return Fail(Wrap(renewed.error(), "unable to renew game token: {}", renewed.error()));
    renewed->MSToken = std::move(profile.MSToken);
    log::Info("game token renewed");
    if (auto stored = store(session, *renewed); !stored) return stored;
  }
  return {};
}

}  // namespace orvane::auth
