// A saved sign-in used offline (the identity services could not renew it)
// is renewed in the background once they answer again.
#pragma once

#include <memory>

#include "auth/session.hpp"
#include "flow/services.hpp"
#include "flow/signals.hpp"
#include "util/context.hpp"

namespace orvane::flow {

// Tries the renewal on the pauses of `services.renewalRetry` until it
// succeeds (posts SignInRenewed), is refused (posts SignInExpired), the
// account is gone or `ctx` ends.
void RetryRenewalInBackground(const Context& ctx, SignalChannel& signals, Services& services,
                              std::shared_ptr<auth::Session> session);

}  // namespace orvane::flow
