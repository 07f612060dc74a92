/*
 * Judges whether a list of rules allows something on a given system, and decodes such rules from
 * JSON. RulesAllow walks the list and asks Rule::Matches about the rules with a known action;
 * Matches compares each named condition with the environment.
 */
#include "game/meta/rules.hpp"

#include <regex>

#include "util/json_read.hpp"
#include "util/log.hpp"

namespace orvane::meta {

namespace {
// This is a search, not a full match: "10" is found in "6.10.3" too, unless the pattern is
// anchored with "^".
bool versionMatches(const std::string& pattern, const std::string& version) {
  try {
    return std::regex_search(version, std::regex(pattern));
  } catch (const std::regex_error& e) {
    log::Warning("rule os version {:?} is not a regular expression ({}); the rule does not match",
                 pattern, e.what());
    return false;
  }
}
}  // namespace

bool Rule::Matches(const RuleEnvironment& env) const {
  if (!Os.Name.empty() && Os.Name != env.traits.osName) return false;
  if (!Os.Arch.empty() && Os.Arch != env.traits.osArch) return false;
  if (!Os.Version.empty() && !versionMatches(Os.Version, env.osVersion)) return false;
  // A feature missing from the set counts as false, so a rule that wants false matches exactly
  // then.
  for (const auto& [feature, wanted] : Features)
    if (env.features.contains(feature) != wanted) return false;
  return true;
}

bool RulesAllow(const std::vector<Rule>& rules, const RuleEnvironment& env) {
  bool allowed = false;
  for (const auto& rule : rules) {
    if (rule.Action != "allow" && rule.Action != "disallow") continue;
    if (!rule.Matches(env)) continue;
    // An earlier allow does not help: allow for all, then disallow for "osx", gives false on "osx"
    // and true elsewhere.
    if (rule.Action == "disallow") return false;
    allowed = true;
  }
  return allowed;
}

Result<> ReadJSON(const nlohmann::json& j, Rule& r) {
  return json::Fields(j, "rule")
      .Optional("action", r.Action)
      .Optional("os", r.Os)
      .Optional("features", r.Features)
      .Done();
}

Result<> ReadJSON(const nlohmann::json& j, RuleOs& o) {
  return json::Fields(j, "os")
      .Optional("name", o.Name)
      .Optional("version", o.Version)
      .Optional("arch", o.Arch)
      .Done();
}

}  // namespace orvane::meta
