#include "game/meta/arguments.hpp"

#include <optional>

#include "util/json_read.hpp"

namespace orvane::meta {

namespace {
std::vector<std::string> plainEntries(const std::vector<nlohmann::json>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries)
    if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

// Reads an optional text member: absent or null is empty, another type makes
// the entry malformed.
bool optionalText(const nlohmann::json& object, const char* key, std::string& out) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

// A rule entry, or nothing when it breaks the shape the profiles use: a
// missing "rules" list, a rule that is not an object or has no "os" object,
// an "os" member that is not a text, or a "value" list holding a non-text.
std::optional<RunArguments> decodeRuleEntry(const nlohmann::json& entry) {
  RunArguments run;
  if (auto value = entry.find("value"); value != entry.end()) {
    if (value->is_string()) {
      run.Value.push_back(value->get<std::string>());
    } else if (value->is_array()) {
      for (const auto& v : *value) {
        if (!v.is_string()) return std::nullopt;
        run.Value.push_back(v.get<std::string>());
      }
    }
  }
  auto rules = entry.find("rules");
  if (rules == entry.end() || !rules->is_array()) return std::nullopt;
  for (const auto& r : *rules) {
    if (!r.is_object()) return std::nullopt;
    RunRule rule;
    if (auto action = r.find("action"); action != r.end() && action->is_string())
      rule.Action = action->get<std::string>();
    auto os = r.find("os");
    if (os == r.end() || !os->is_object()) return std::nullopt;
    if (!optionalText(*os, "name", rule.OS) || !optionalText(*os, "arch", rule.Arch))
      return std::nullopt;
    run.Rules.push_back(std::move(rule));
  }
  return run;
}
}  // namespace

std::vector<std::string> RunArguments::BuildFlags(const platform::PlatformTraits& traits) const {
  bool allowed = false;
  for (const auto& rule : Rules) {
    if (rule.Action == "disallow" && rule.OS == traits.osName) return {};
    if (rule.Action == "allow" && (rule.OS.empty() || rule.OS == traits.osName) &&
        rule.Arch != "x86")
      allowed = true;
  }
  if (!allowed) return {};
  return Value;
}

std::vector<std::string> JSONVanillaArguments::BuildGameFlags() const {
  return plainEntries(Game);
}

std::vector<std::string> JSONVanillaArguments::JvmArgumentsString() const {
  return plainEntries(Jvm);
}

std::vector<RunArguments> JSONVanillaArguments::JvmArguments() const {
  std::vector<RunArguments> out;
  for (const auto& entry : Jvm) {
    if (!entry.is_object()) continue;
    if (auto run = decodeRuleEntry(entry)) out.push_back(std::move(*run));
  }
  return out;
}

std::vector<std::string> JSONVanillaArguments::BuildJvmFlags(
    const platform::PlatformTraits& traits) const {
  auto flags = JvmArgumentsString();
  for (const auto& run : JvmArguments()) {
    auto more = run.BuildFlags(traits);
    flags.insert(flags.end(), more.begin(), more.end());
  }
  return flags;
}

Result<> ReadJSON(const nlohmann::json& j, JSONVanillaArguments& a) {
  return json::Fields(j, "arguments").Optional("game", a.Game).Optional("jvm", a.Jvm).Done();
}

}  // namespace orvane::meta
