/*
 * Picks launch arguments out of a version profile, whose entries are kept as raw JSON and decoded
 * again on each call. Rule entries all pass through decodeRuleEntry, and its callers drop an entry
 * it rejects, so a malformed one loses its own flags without failing the rest. BuildFlags then
 * weighs the decoded rules against the environment.
 */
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

// "value" holds one text or a list of them.
struct ArgumentValue {
  std::vector<std::string> texts;
};

// A single text becomes a list of one, so later code handles only lists.
Result<> ReadJSON(const nlohmann::json& j, ArgumentValue& value) {
  if (!j.is_string()) return json::ReadJSON(j, value.texts);
  value.texts = {j.get<std::string>()};
  return {};
}

// A rule entry needs its "rules" list, and each rule an "os" or "features"
// object: a rule that names no condition at all is taken as malformed.
Result<RunArguments> decodeRuleEntry(const nlohmann::json& entry) {
  std::vector<nlohmann::json> rules;
  ArgumentValue value;
  // An entry without "value" still decodes, but adds no flags even when its rules allow it.
  auto read = json::Fields(entry, "argument entry")
                  .Required("rules", rules)
                  .Optional("value", value)
                  .Done();
  if (!read) return Fail(read.error());
  RunArguments run;
  run.Value = std::move(value.texts);
  // One bad rule rejects the whole entry: {"action": "allow"} alone fails for lack of a condition.
  // An empty list passes, and RulesAllow decides on it.
  for (const auto& r : rules) {
    Rule rule;
    if (auto ruleRead = meta::ReadJSON(r, rule); !ruleRead) return Fail(ruleRead.error());
    const bool conditions = (r.contains("os") && r["os"].is_object()) ||
                            (r.contains("features") && r["features"].is_object());
    if (!conditions) return Fail("rule without \"os\" or \"features\"");
    run.Rules.push_back(std::move(rule));
  }
  return run;
}

std::vector<RunArguments> ruleEntries(const std::vector<nlohmann::json>& entries) {
  std::vector<RunArguments> out;
  for (const auto& entry : entries) {
    if (!entry.is_object()) continue;
    if (auto run = decodeRuleEntry(entry)) out.push_back(std::move(*run));
  }
  return out;
}
}  // namespace

std::vector<std::string> RunArguments::BuildFlags(const RuleEnvironment& env) const {
  if (!RulesAllow(Rules, env)) return {};
  return Value;
}

std::vector<std::string> JSONVanillaArguments::BuildGameFlags(const RuleEnvironment& env) const {
  std::vector<std::string> out;
  for (const auto& entry : Game) {
    if (entry.is_string()) {
      out.push_back(entry.get<std::string>());
    } else if (entry.is_object()) {
      auto run = decodeRuleEntry(entry);
      if (!run) continue;
      auto more = run->BuildFlags(env);
      out.insert(out.end(), more.begin(), more.end());
    }
  }
  return out;
}

std::vector<std::string> JSONVanillaArguments::JvmArgumentsString() const {
  return plainEntries(Jvm);
}

std::vector<RunArguments> JSONVanillaArguments::JvmArguments() const {
  return ruleEntries(Jvm);
}

// Plain entries come first wherever they stand in the file: a rule entry giving X followed by
// plain "-cp" and "${classpath}" yields -cp, ${classpath}, X. Plain pairs therefore stay together.
std::vector<std::string> JSONVanillaArguments::BuildJvmFlags(const RuleEnvironment& env) const {
  auto flags = JvmArgumentsString();
  for (const auto& run : JvmArguments()) {
    auto more = run.BuildFlags(env);
    flags.insert(flags.end(), more.begin(), more.end());
  }
  return flags;
}

// Looks only at whether a rule names the feature, not at whether that rule would allow its entry.
bool JSONVanillaArguments::UsesGameFeature(std::string_view feature) const {
  for (const auto& run : ruleEntries(Game))
    for (const auto& rule : run.Rules)
      if (rule.Features.contains(std::string(feature))) return true;
  return false;
}

Result<> ReadJSON(const nlohmann::json& j, JSONVanillaArguments& a) {
  return json::Fields(j, "arguments").Optional("game", a.Game).Optional("jvm", a.Jvm).Done();
}

// Runs of spaces give no empty words: in "--a  b" the second space is found at 4, where start
// already is, so nothing is added. Quotes have no special meaning.
std::vector<std::string> LegacyGameArguments(std::string_view minecraftArguments) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < minecraftArguments.size()) {
    auto end = minecraftArguments.find(' ', start);
    if (end == std::string_view::npos) end = minecraftArguments.size();
    if (end > start) out.emplace_back(minecraftArguments.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// "-cp" and its value are separate entries because each one becomes an argument of its own.
std::vector<std::string> LegacyJvmArguments() {
  return {"-Djava.library.path=${natives_directory}", "-Dminecraft.launcher.brand=${launcher_name}",
          "-Dminecraft.launcher.version=${launcher_version}", "-cp", "${classpath}"};
}

}  // namespace orvane::meta
