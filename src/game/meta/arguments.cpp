#include "game/meta/arguments.hpp"

#include "util/json_read.hpp"

namespace orvane::meta {

namespace {
std::vector<std::string> plainEntries(const std::vector<nlohmann::json>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries)
    if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

// A rule needs its "os" object; its members may be left out.
Result<> readRule(const nlohmann::json& j, RunRule& rule) {
  nlohmann::json os;
  auto read = json::Fields(j, "rule").Optional("action", rule.Action).Required("os", os).Done();
  if (!read) return read;
  return json::Fields(os, "os").Optional("name", rule.OS).Optional("arch", rule.Arch).Done();
}

// "value" holds one text or a list of them.
struct ArgumentValue {
  std::vector<std::string> texts;
};

Result<> ReadJSON(const nlohmann::json& j, ArgumentValue& value) {
  if (!j.is_string()) return json::ReadJSON(j, value.texts);
  value.texts = {j.get<std::string>()};
  return {};
}

// A rule entry of "jvm"; it needs its "rules" list.
Result<RunArguments> decodeRuleEntry(const nlohmann::json& entry) {
  std::vector<nlohmann::json> rules;
  ArgumentValue value;
  auto read =
      json::Fields(entry, "jvm entry").Required("rules", rules).Optional("value", value).Done();
  if (!read) return Fail(read.error());
  RunArguments run;
  run.Value = std::move(value.texts);
  for (const auto& r : rules) {
    RunRule rule;
    if (auto ruleRead = readRule(r, rule); !ruleRead) return Fail(ruleRead.error());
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
