// Faults below HTTP, on the connection a demo host's request came in on. The
// HTTP library does not hand a handler its socket; each system finds it in its
// own way (connection_posix.cpp, connection_windows.cpp).
#pragma once

#include <httplib.h>

#include "faults/fault_plan.hpp"

namespace orvane::devworld {

// Drops the connection with a reset, not the orderly close that follows.
void ResetConnection(const httplib::Request& req);

// Holds the answer until the client closes the connection, the plan is
// released or kStallFor has passed.
void StallConnection(const httplib::Request& req, FaultPlan& plan);

}  // namespace orvane::devworld
