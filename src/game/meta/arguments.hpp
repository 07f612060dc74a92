// The launch arguments of a version profile ("arguments"."game" and "jvm"):
// plain text entries and rule entries, the rule evaluation that picks them
// for this system and the launcher's features, and the older
// "minecraftArguments" form. Results still hold their ${...} placeholders.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "game/meta/rules.hpp"
#include "util/error.hpp"

namespace orvane::meta {

// One rule entry of "game" or "jvm", decoded.
struct RunArguments {
  std::vector<Rule> Rules;
  std::vector<std::string> Value;

  // Value when the rules allow the entry, else nothing.
  std::vector<std::string> BuildFlags(const RuleEnvironment& env) const;
};

struct JSONVanillaArguments {
  std::vector<nlohmann::json> Game;  // entries as written, in file order
  std::vector<nlohmann::json> Jvm;

  // The plain text entries of "game" and the values of the allowed rule
  // entries, in file order.
  std::vector<std::string> BuildGameFlags(const RuleEnvironment& env) const;
  // All plain "jvm" entries, then the allowed rule entries' values.
  std::vector<std::string> BuildJvmFlags(const RuleEnvironment& env) const;
  // The rule entries of "jvm"; malformed entries are skipped.
  std::vector<RunArguments> JvmArguments() const;
  // The plain text entries of "jvm".
  std::vector<std::string> JvmArgumentsString() const;
  // Whether some rule of "game" asks for `feature`.
  bool UsesGameFeature(std::string_view feature) const;
};

Result<> ReadJSON(const nlohmann::json& j, JSONVanillaArguments& a);

// The game arguments of a "minecraftArguments" text: its words split on spaces.
std::vector<std::string> LegacyGameArguments(std::string_view minecraftArguments);
// The JVM arguments the older profiles leave to the launcher.
std::vector<std::string> LegacyJvmArguments();

}  // namespace orvane::meta
