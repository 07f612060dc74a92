// The "rules" of version profiles, shared by libraries and launch arguments:
// each rule allows or disallows on an operating system (name, version
// pattern, architecture) and on launcher features.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/traits.hpp"
#include "util/error.hpp"

namespace orvane::meta {

// Launcher features a rule may ask for ("has_custom_resolution", ...);
// those not in the set are false.
using FeatureSet = std::set<std::string, std::less<>>;

// What rules are judged against. Plain traits convert to one with no known
// system version and no features.
struct RuleEnvironment {
  RuleEnvironment(platform::PlatformTraits traits, std::string osVersion = "",
                  FeatureSet features = {})
      : traits(std::move(traits)), osVersion(std::move(osVersion)), features(std::move(features)) {}

  platform::PlatformTraits traits;
  std::string osVersion;  // matched by the rules' "os"."version" patterns
  FeatureSet features;
};

struct RuleOs {
  std::string Name;
  std::string Version;  // a regular expression searched in the system's version
  std::string Arch;
  bool operator==(const RuleOs&) const = default;
};

struct Rule {
  std::string Action;  // "allow" or "disallow"
  RuleOs Os;
  std::map<std::string, bool> Features;
  bool operator==(const Rule&) const = default;

  // Every condition the rule names holds; a rule that names none matches.
  // A version pattern that is not a valid expression does not match.
  bool Matches(const RuleEnvironment& env) const;
};

// Walks the rules in order: a matching "disallow" refuses at once, a
// matching "allow" allows. No matching "allow" (an empty list too) refuses.
bool RulesAllow(const std::vector<Rule>& rules, const RuleEnvironment& env);

Result<> ReadJSON(const nlohmann::json& j, Rule& r);
Result<> ReadJSON(const nlohmann::json& j, RuleOs& o);

}  // namespace orvane::meta
