// Keeping a stored sign-in alive without the sign-in page: an expired
// Microsoft token is renewed through its refresh token, and a game token
// close to its end through the whole token chain.
#pragma once

#include <mutex>

#include "auth/session.hpp"
#include "auth/settings.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::auth {

// Whether the session's account has a refresh token to renew it with.
bool Renewable(const SessionData& data);

// Whether the game token may still be used as it is when it cannot be
// renewed: present and not past its recorded end (an unrecorded end counts
// as good: it may well be).
bool GameTokenValid(const Profile& profile);

class SessionRenewer {
 public:
  explicit SessionRenewer(Settings settings) : settings_(std::move(settings)) {}

  // Renews what has run out (or is about to) and saves the session; does
  // nothing when both tokens are good. A game token whose end was never
  // recorded is renewed once, which records it. One renewal runs at a time:
  // a caller that waited finds the tokens the first one obtained. A refused
  // refresh token fails with GrantRefused and its tokens are removed from the
  // session and its file (the id and name stay); any other failure leaves
  // the session as it was. No token appears in an error or in the log.
  Result<> Renew(const Context& ctx, Session& session);

 private:
  const Settings settings_;
  std::mutex mu_;
};

}  // namespace orvane::auth
