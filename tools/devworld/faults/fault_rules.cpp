/*
 * Turns one textual fault rule into a call on a FaultPlan. The text is cut at its colons into a
 * name, a prefix and a count; the name is then looked up in the table of HTTP or of sync faults,
 * and the enum value found is armed on the plan. The same tables supply the lists of known names
 * for errors and help texts, so a fault left out of its table can be neither armed nor listed.
 */
#include "faults/fault_rules.hpp"

#include <charconv>

namespace orvane::devworld {

namespace {

constexpr HttpFault kHttpFaults[] = {
    HttpFault::Status500,    HttpFault::Status503,    HttpFault::ResetMidBody,
    HttpFault::Truncated,    HttpFault::WrongContent, HttpFault::Stall,
    HttpFault::RedirectLoop, HttpFault::BreakOff,     HttpFault::NoRanges,
};
constexpr SyncFault kSyncFaults[] = {SyncFault::ErrorMidFile, SyncFault::Hold};

// A fault's name on the command line: its log name with dashes for spaces.
template <class Fault>
std::string commandName(Fault fault) {
  std::string name(Name(fault));
  for (char& c : name)
    if (c == ' ') c = '-';
  return name;
}

template <class Fault, std::size_t N>
std::string names(const Fault (&faults)[N]) {
  std::string out;
  for (Fault fault : faults) out += (out.empty() ? "" : ", ") + commandName(fault);
  return out;
}

struct Rule {
  // A view into the rule text, which must outlive the Rule.
  std::string_view name;
  std::string prefix;
  int times = FaultPlan::kAlways;
};

// "status-503:/libraries/:3" gives the name "status-503", the prefix "/libraries/" and times 3;
// parts left out keep their defaults.
Result<Rule> split(std::string_view text) {
  Rule rule;
  const auto first = text.find(':');
  rule.name = text.substr(0, first);
  if (first == std::string_view::npos) return rule;
  std::string_view rest = text.substr(first + 1);
  const auto second = rest.find(':');
  rule.prefix = std::string(rest.substr(0, second));
  if (second == std::string_view::npos) return rule;
  const std::string_view count = rest.substr(second + 1);
  const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), rule.times);
  // from_chars stops at the first character that is no digit, so "3x" is caught by the end check,
  // while an empty count fails with an error code.
  if (ec != std::errc() || end != count.data() + count.size() || rule.times < 1)
    return Fail("fault rule {}: the count must be a whole number above 0", text);
  return rule;
}

template <class Fault, std::size_t N, class Arm>
Result<> arm(std::string_view text, const Fault (&faults)[N], Arm armRule) {
  auto rule = split(text);
  if (!rule) return Fail(rule.error());
  for (Fault fault : faults) {
    if (commandName(fault) != rule->name) continue;
    armRule(std::move(rule->prefix), fault, rule->times);
    return {};
  }
  return Fail("fault rule {}: no fault named \"{}\" (known: {})", text, rule->name, names(faults));
}

}  // namespace

Result<> ArmHttpRule(FaultPlan& plan, std::string_view rule) {
  return arm(rule, kHttpFaults,
             [&](std::string prefix, HttpFault f, int times) { plan.Http(prefix, f, times); });
}

Result<> ArmSyncRule(FaultPlan& plan, std::string_view rule) {
  return arm(rule, kSyncFaults,
             [&](std::string prefix, SyncFault f, int times) { plan.Sync(prefix, f, times); });
}

std::string HttpFaultNames() {
  return names(kHttpFaults);
}

std::string SyncFaultNames() {
  return names(kSyncFaults);
}

}  // namespace orvane::devworld
