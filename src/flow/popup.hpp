// What a state asks the page to show over its screen, under the names the
// page reads ("popup").
#pragma once

#include <array>

namespace orvane::flow {

enum class Popup {
  // A self-update is in place: restart to use it.
  Updated,
  // The stored sign-in was refused at its renewal: sign in again (on the
  // sign-in options).
  SignInExpired,
  // The identity services could not be reached and the game token has run
  // out as well (on the bootstrap screen, with a retry).
  SignInUnreachable,
  // Why the sign-in options show again after an attempt: it took too long
  // (or its redirect server stopped), the player refused the consent, or it
  // failed on the way (the session's last error says how).
  SignInTimedOut,
  SignInCancelled,
  SignInFailed,
};

inline constexpr std::array kPopups = {Popup::Updated,           Popup::SignInExpired,
                                       Popup::SignInUnreachable, Popup::SignInTimedOut,
                                       Popup::SignInCancelled,   Popup::SignInFailed};

// "updated", "signin_expired", "signin_unreachable", "signin_timeout",
// "signin_cancelled", "signin_failed".
const char* PopupName(Popup popup);

}  // namespace orvane::flow
