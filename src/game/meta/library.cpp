#include "game/meta/library.hpp"

#include <nlohmann/json.hpp>

#include "game/meta/json_fields.hpp"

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

std::tuple<std::string, std::string, std::string> splitVersions(std::string_view name) {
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
  auto [g, a, v] = splitVersions(Name);
  const std::string dir = replaceAll(g, ".", "/") + "/" + a + "/" + v + "/";
  auto& artifact = fixed.Downloads.Artifact;
  if ((artifact.URLVal.empty() || artifact.PathVal.empty()) && !hasNatives()) {
    artifact.PathVal = dir + a + "-" + v + ".jar";
    artifact.URLVal = std::string(base) + artifact.PathVal;
  }
  if (hasNatives() && fixed.Downloads.Classifiers.empty()) {
    for (const auto* name : {&Natives.Windows, &Natives.Osx, &Natives.Linux}) {
      if (name->empty()) continue;
      const auto classifier = withArch(*name);
      JSONVanillaArtifact entry;
      entry.PathVal = dir + a + "-" + v + "-" + classifier + ".jar";
      entry.URLVal = std::string(base) + entry.PathVal;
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

void from_json(const nlohmann::json& j, JSONVanillaLibrary& l) {
  if (!expectObject(j, "library")) return;
  readKey(j, "downloads", l.Downloads);
  readKey(j, "extract", l.Extract);
  readKey(j, "name", l.Name);
  readKey(j, "natives", l.Natives);
  if (auto it = j.find("rules"); it != j.end() && !it->is_null()) {
    l.Rules.emplace();
    it->get_to(*l.Rules);
  }
}

void from_json(const nlohmann::json& j, JSONVanillaLibraryRule& r) {
  if (!expectObject(j, "rule")) return;
  readKey(j, "action", r.Action);
  readKey(j, "os", r.Os);
}

void from_json(const nlohmann::json& j, JSONVanillaOS& o) {
  if (!expectObject(j, "os")) return;
  readKey(j, "name", o.Name);
}

void from_json(const nlohmann::json& j, JSONVanillaNatives& n) {
  if (!expectObject(j, "natives")) return;
  readKey(j, "linux", n.Linux);
  readKey(j, "osx", n.Osx);
  readKey(j, "windows", n.Windows);
}

void from_json(const nlohmann::json& j, JSONVanillaExtract& e) {
  if (!expectObject(j, "extract")) return;
  readKey(j, "exclude", e.Exclude);
}

void from_json(const nlohmann::json& j, JSONVanillaDownloadLibrary& d) {
  if (!expectObject(j, "downloads")) return;
  readKey(j, "artifact", d.Artifact);
  readKey(j, "classifiers", d.Classifiers);
}

}  // namespace orvane::meta
