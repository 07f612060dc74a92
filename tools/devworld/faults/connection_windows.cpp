#include "faults/connection.hpp"
#include "faults/http_faults.hpp"
#include "util/log.hpp"

namespace orvane::devworld {

// Here the library's socket of a request is not looked up: a reset becomes
// the orderly close that follows, and a stall waits out its time.
void ResetConnection(const httplib::Request& req) {
  log::Warning("[faults] no socket for port {}; closing instead of resetting", req.remote_port);
}

void StallConnection(const httplib::Request&, FaultPlan& plan) {
  const auto until = std::chrono::steady_clock::now() + kStallFor;
  while (!plan.Released() && std::chrono::steady_clock::now() < until) {
    plan.Pause(std::chrono::milliseconds(50));
  }
}

}  // namespace orvane::devworld
