// Fault rules written as text, for arming a plan from the devworld's command
// line: "NAME[:PREFIX[:TIMES]]", e.g. "status-503:/libraries/:3" (the next
// three library requests answer 503). No prefix matches every request; no
// count fires on every match.
#pragma once

#include <string>
#include <string_view>

#include "faults/fault_plan.hpp"
#include "util/error.hpp"

namespace orvane::devworld {

Result<> ArmHttpRule(FaultPlan& plan, std::string_view rule);
Result<> ArmSyncRule(FaultPlan& plan, std::string_view rule);

// The fault names a rule can give, comma-separated, for help texts.
std::string HttpFaultNames();
std::string SyncFaultNames();

}  // namespace orvane::devworld
