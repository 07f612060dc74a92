#include "game/meta/library.hpp"

#include <nlohmann/json.hpp>

#include "util/json_read.hpp"

namespace orvane::meta {

namespace {
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
  return text;
}

std::string withArch(const std::string& classifier) {
  return replaceAll(classifier, "${Arch}", "64");
}

const std::string& nativesFor(const JSONVanillaNatives& n, const platform::PlatformTraits& t) {
  static const std::string none;
  if (t.osName == "windows") return n.Windows;
  if (t.osName == "linux") return n.Linux;
  if (t.osName == "osx") return n.Osx;
  return none;
}
}  // namespace

bool JSONVanillaLibrary::NativeAllows(const platform::PlatformTraits& traits) const {
  if (!Rules) return true;
  bool allowed = false;
  for (const auto& rule : *Rules) {
    if (rule.Action == "disallow" && rule.Os.Name == traits.osName) return false;
    if (rule.Action == "allow" && (rule.Os.Name.empty() || rule.Os.Name == traits.osName))
      allowed = true;
  }
  return allowed;
}

bool JSONVanillaLibrary::hasNatives() const {
  return !Natives.Windows.empty() || !Natives.Osx.empty() || !Natives.Linux.empty();
}

std::optional<JSONVanillaArtifact> JSONVanillaLibrary::GetNatives(
    const platform::PlatformTraits& traits) const {
  auto it = Downloads.Classifiers.find(withArch(nativesFor(Natives, traits)));
  if (it == Downloads.Classifiers.end()) return std::nullopt;
  return it->second;
}

std::tuple<std::string, std::string, std::string> SplitVersions(std::string_view name) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    auto end = name.find(':', start);
    pieces.emplace_back(name.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (pieces.size() != 3) return {std::string(name), std::string(name), "1.0"};
  return {pieces[0], pieces[1], pieces[2]};
}

JSONVanillaLibrary JSONVanillaLibrary::fixArtifactURIs(std::string_view base) const {
  JSONVanillaLibrary fixed = *this;
  auto [g, a, v] = SplitVersions(Name);
  const std::string dir = replaceAll(g, ".", "/") + "/" + a + "/" + v + "/";
  auto& artifact = fixed.Downloads.Artifact;
  if ((artifact.URL.empty() || artifact.Path.empty()) && !hasNatives()) {
    artifact.Path = dir + a + "-" + v + ".jar";
    artifact.URL = std::string(base) + artifact.Path;
  }
  if (hasNatives() && fixed.Downloads.Classifiers.empty()) {
    for (const auto* name : {&Natives.Windows, &Natives.Osx, &Natives.Linux}) {
      if (name->empty()) continue;
      const auto classifier = withArch(*name);
      JSONVanillaArtifact entry;
      entry.Path = dir + a + "-" + v + "-" + classifier + ".jar";
      entry.URL = std::string(base) + entry.Path;
      fixed.Downloads.Classifiers.insert_or_assign(classifier, std::move(entry));
    }
  }
  return fixed;
}

void to_json(nlohmann::json& j, const JSONVanillaLibrary& l) {
  nlohmann::json classifiers = nlohmann::json::object();
  for (const auto& [name, artifact] : l.Downloads.Classifiers) classifiers[name] = artifact;
  j = {{"downloads", {{"artifact", l.Downloads.Artifact}, {"classifiers", classifiers}}},
       {"extract", {{"exclude", l.Extract.Exclude}}},
       {"name", l.Name},
       {"natives",
        {{"linux", l.Natives.Linux}, {"osx", l.Natives.Osx}, {"windows", l.Natives.Windows}}}};
  if (l.Rules) {
    auto rules = nlohmann::json::array();
    for (const auto& r : *l.Rules)
      rules.push_back({{"action", r.Action}, {"os", {{"name", r.Os.Name}}}});
    j["rules"] = rules;
  } else {
    j["rules"] = nullptr;
  }
}

Result<> ReadJSON(const nlohmann::json& j, JSONVanillaLibrary& l) {
  return json::Fields(j, "library")
      .Optional("downloads", l.Downloads)
      .Optional("extract", l.Extract)
      .Optional("name", l.Name)
      .Optional("natives", l.Natives)
      .Optional("rules", l.Rules)
      .Done();
}

Result<> ReadJSON(const nlohmann::json& j, JSONVanillaLibraryRule& r) {
  return json::Fields(j, "rule").Optional("action", r.Action).Optional("os", r.Os).Done();
}

Result<> ReadJSON(const nlohmann::json& j, JSONVanillaOS& o) {
  return json::Fields(j, "os").Optional("name", o.Name).Done();
}

Result<> ReadJSON(const nlohmann::json& j, JSONVanillaNatives& n) {
  return json::Fields(j, "natives")
      .Optional("linux", n.Linux)
      .Optional("osx", n.Osx)
      .Optional("windows", n.Windows)
      .Done();
}

Result<> ReadJSON(const nlohmann::json& j, JSONVanillaExtract& e) {
  return json::Fields(j, "extract").Optional("exclude", e.Exclude).Done();
}

Result<> ReadJSON(const nlohmann::json& j, JSONVanillaDownloadLibrary& d) {
  return json::Fields(j, "downloads")
      .Optional("artifact", d.Artifact)
      .Optional("classifiers", d.Classifiers)
      .Done();
}

}  // namespace orvane::meta
