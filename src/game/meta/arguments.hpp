// The launch arguments of a version profile ("arguments"."game" and "jvm"):
// plain text entries and rule entries, and the rule evaluation that picks the
// JVM arguments for this system. Results still hold their ${...} placeholders.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/traits.hpp"
#include "util/error.hpp"

namespace orvane::meta {

struct RunRule {
  std::string Action;  // "allow", "disallow" or empty
  std::string OS;      // "os"."name"
  std::string Arch;    // "os"."arch"
};

// One rule entry of "jvm", decoded.
struct RunArguments {
  std::vector<RunRule> Rules;
  std::vector<std::string> Value;

  // Value when the rules allow the entry on the traits' operating system and
  // a 64-bit processor ("x86" rules never match), else nothing.
  std::vector<std::string> BuildFlags(const platform::PlatformTraits& traits) const;
};

struct JSONVanillaArguments {
  std::vector<nlohmann::json> Game;  // entries as written, in file order
  std::vector<nlohmann::json> Jvm;

  // The plain text entries of "game"; rule entries never reach the command line.
  std::vector<std::string> BuildGameFlags() const;
  // All plain "jvm" entries, then the allowed rule entries' values.
  std::vector<std::string> BuildJvmFlags(const platform::PlatformTraits& traits) const;
  // The rule entries of "jvm"; malformed entries are skipped.
  std::vector<RunArguments> JvmArguments() const;
  // The plain text entries of "jvm".
  std::vector<std::string> JvmArgumentsString() const;
};

Result<> ReadJSON(const nlohmann::json& j, JSONVanillaArguments& a);

}  // namespace orvane::meta
