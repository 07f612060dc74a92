// How one sign-in attempt ended, as its owner is told once the attempt's
// redirect server has shut down.
#pragma once

#include <optional>
#include <string>

#include "util/error.hpp"

namespace orvane::auth {

enum class SignInEnd {
  SignedIn,  // the session holds the new profile and is saved
  Denied,    // the player refused the consent
  Failed,    // the redirect came but the sign-in could not be completed
  Expired,   // nothing came within the attempt's lifetime
  Stopped,   // the redirect server stopped on its own
};

struct SignInOutcome {
  std::string Address;  // the attempt's sign-in address, which names the attempt
  SignInEnd End = SignInEnd::Failed;
  std::optional<Error> Cause;  // why, for Denied and Failed

  bool operator==(const SignInOutcome& o) const { return Address == o.Address && End == o.End; }
};

// Marks the error of a redirect that carries the identity platform's
// "access_denied": the player said no.
struct ConsentDenied {};

}  // namespace orvane::auth
