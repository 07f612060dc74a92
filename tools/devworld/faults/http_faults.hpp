// Answers an HTTP request of the demo hosts with an injected fault instead
// of the file it asked for.
#pragma once

#include <httplib.h>

#include <memory>
#include <string>

#include "faults/fault_plan.hpp"

namespace orvane::devworld {

// No byte of a stalled answer moves for this long unless the client leaves or
// the plan is released first: longer than any client limit.
inline constexpr std::chrono::seconds kStallFor{40};

// Fills `res` so that the client meets `fault` while fetching `body`.
void AnswerWithFault(HttpFault fault, const std::string& body, const std::string& contentType,
                     const httplib::Request& req, httplib::Response& res,
                     std::shared_ptr<FaultPlan> plan);

}  // namespace orvane::devworld
