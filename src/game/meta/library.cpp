/*
 * Works out where each library of a version profile is downloaded from and stored, and converts
 * library entries to and from JSON. FixLibraries drops entries that cannot be located and passes
 * the others through fixArtifactURIs, which derives missing paths and URLs from the Maven
 * coordinates. CanLocate and fixArtifactURIs share the needsArtifact and needsClassifiers tests,
 * so they must keep agreeing on what is missing.
 */
#include "game/meta/library.hpp"

#include <nlohmann/json.hpp>

#include "util/json_read.hpp"
#include "util/log.hpp"

namespace orvane::meta {

namespace {
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // cannot loop. An empty search text would never finish; callers pass fixed, non-empty ones.
  for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
  return text;
}

// 1.8-era profiles spell the placeholder in lower case.
std::string withArch(const std::string& classifier, const platform::PlatformTraits& traits) {
  // With archBits "64", "natives-windows-${arch}" becomes "natives-windows-64".
  return replaceAll(replaceAll(classifier, "${Arch}", traits.archBits), "${arch}", traits.archBits);
}

// Returns a reference into the argument or to the static empty string, so the result must not
// outlive the natives record.
const std::string& nativesFor(const JSONVanillaNatives& n, const platform::PlatformTraits& t) {
  static const std::string none;
  if (t.osName == "windows") return n.Windows;
  if (t.osName == "linux") return n.Linux;
  if (t.osName == "osx") return n.Osx;
  return none;
}

bool isWebAddress(std::string_view url) {
  return url.starts_with("https://") || url.starts_with("http://");
}
}  // namespace

// An absent list allows the library outright, while a present but empty one is still handed to
// RulesAllow.
bool JSONVanillaLibrary::NativeAllows(const RuleEnvironment& env) const {
  return !Rules || RulesAllow(*Rules, env);
}

bool JSONVanillaLibrary::hasNatives() const {
  return !Natives.Windows.empty() || !Natives.Osx.empty() || !Natives.Linux.empty();
}

std::string JSONVanillaLibrary::NativesClassifier(const platform::PlatformTraits& traits) const {
  return withArch(nativesFor(Natives, traits), traits);
}

std::optional<JSONVanillaArtifact> JSONVanillaLibrary::GetNatives(
    const platform::PlatformTraits& traits) const {
  // The lookup uses the classifier after the placeholder is replaced, so the map keys must be in
  // that form, as fixArtifactURIs writes them.
  auto it = Downloads.Classifiers.find(NativesClassifier(traits));
  if (it == Downloads.Classifiers.end()) return std::nullopt;
  return it->second;
}

// Only the group's dots become folders; those in artifact and version stay.
// "org.lwjgl:lwjgl:3.3.1:natives-linux" gives org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar.
std::string MavenName::Path() const {
  const std::string file = Artifact + "-" + Version + (Classifier.empty() ? "" : "-" + Classifier);
  return replaceAll(Group, ".", "/") + "/" + Artifact + "/" + Version + "/" + file + "." +
         Extension;
}

std::optional<MavenName> ParseMavenName(std::string_view name) {
  std::string extension = "jar";
  // The extension is cut off first, so it does not end up in the last piece: "g:a:1@zip" leaves
  // "g:a:1" with extension "zip". A trailing "@" with nothing behind it is refused.
  if (const auto at = name.rfind('@'); at != std::string_view::npos) {
    extension = std::string(name.substr(at + 1));
    if (extension.empty()) return std::nullopt;
    name = name.substr(0, at);
  }
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    auto end = name.find(':', start);
    // At the last piece end is npos, which substr takes as "up to the end".
    pieces.emplace_back(name.substr(start, end == std::string_view::npos ? end : end - start));
    // Refuses empty text, doubled colons and a trailing colon, so "g::1" fails and no path gets an
    // empty folder from a missing piece.
    if (pieces.back().empty()) return std::nullopt;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (pieces.size() != 3 && pieces.size() != 4) return std::nullopt;
  return MavenName{pieces[0], pieces[1], pieces[2], pieces.size() == 4 ? pieces[3] : "",
                   std::move(extension)};
}

namespace {
// A library with natives never needs a main artifact, so this and needsClassifiers cannot both
// hold for one library.
bool needsArtifact(const JSONVanillaLibrary& l) {
  const auto& artifact = l.Downloads.Artifact;
  return (artifact.URL.empty() || artifact.Path.empty()) && !l.hasNatives();
}

bool needsClassifiers(const JSONVanillaLibrary& l) {
  return l.hasNatives() && l.Downloads.Classifiers.empty();
}
}  // namespace

bool JSONVanillaLibrary::CanLocate() const {
  // Complete download data is enough, even if the name cannot be parsed.
  if (!needsArtifact(*this) && !needsClassifiers(*this)) return true;
  auto maven = ParseMavenName(Name);
  return maven && (maven->Classifier.empty() || !Url.empty());
}

JSONVanillaLibrary JSONVanillaLibrary::fixArtifactURIs(
    std::string_view base, const platform::PlatformTraits& traits) const {
  JSONVanillaLibrary fixed = *this;
  if (!CanLocate()) return fixed;
  // The empty fallback is never used for a path: CanLocate has passed, so either the name parses
  // or neither block below runs.
  const auto maven = ParseMavenName(Name).value_or(MavenName{});
  // Without a digest of its own, a library and the digest published beside
  // it come from the configured repository, not from an address in a file
  // on disk that may be stale.
  const bool ownRepository = !Sha1.Text().empty() && isWebAddress(Url);
  // The path is appended directly, so the library's own address gets a trailing slash when it
  // lacks one; base must already have it.
  const std::string repository =
      ownRepository ? (Url.ends_with('/') ? Url : Url + "/") : std::string(base);
  if (needsArtifact(*this)) {
    auto& artifact = fixed.Downloads.Artifact;
    artifact.Path = maven.Path();
    artifact.URL = repository + artifact.Path;
    // The size is taken only together with the digest. Without one, both fields keep what the
    // profile's download data held.
    if (!Sha1.Text().empty()) {
      artifact.Sha1 = Sha1;
      artifact.Size = Size;
    }
  }
  if (needsClassifiers(*this)) {
    // Entries are made for all three systems, not just the current one, but the placeholder is
    // filled with the given traits' bits. Their digests stay empty here.
    for (const auto* name : {&Natives.Windows, &Natives.Osx, &Natives.Linux}) {
      if (name->empty()) continue;
      MavenName native = maven;
      native.Classifier = withArch(*name, traits);
      JSONVanillaArtifact entry;
      entry.Path = native.Path();
      entry.URL = repository + entry.Path;
      // Systems that share a classifier end up with a single entry.
      fixed.Downloads.Classifiers.insert_or_assign(native.Classifier, std::move(entry));
    }
  }
  return fixed;
}

// Keeps the order of the input, and the result may be shorter than it.
std::vector<JSONVanillaLibrary> FixLibraries(const std::vector<JSONVanillaLibrary>& libraries,
                                             std::string_view base,
                                             const platform::PlatformTraits& traits) {
  std::vector<JSONVanillaLibrary> fixed;
  fixed.reserve(libraries.size());
  for (const auto& lib : libraries) {
    if (!lib.CanLocate()) {
      log::Warning("library {:?} gives no download and no plain coordinates; left out", lib.Name);
      continue;
    }
    fixed.push_back(lib.fixArtifactURIs(base, traits));
  }
  return fixed;
}

void to_json(nlohmann::json& j, const JSONVanillaLibrary& l) {
  // Begun as an object, so a library without classifiers writes {} and not null.
  nlohmann::json classifiers = nlohmann::json::object();
  for (const auto& [name, artifact] : l.Downloads.Classifiers) classifiers[name] = artifact;
  j = {{"downloads", {{"artifact", l.Downloads.Artifact}, {"classifiers", classifiers}}},
       {"extract", {{"exclude", l.Extract.Exclude}}},
       {"name", l.Name},
       {"url", l.Url},
       {"sha1", l.Sha1},
       {"size", l.Size},
       {"natives",
        {{"linux", l.Natives.Linux}, {"osx", l.Natives.Osx}, {"windows", l.Natives.Windows}}}};
  // Absent rules are written as null and an empty list as [], because NativeAllows treats the two
  // differently.
  if (l.Rules) {
    auto rules = nlohmann::json::array();
    for (const auto& r : *l.Rules)
      rules.push_back(
          {{"action", r.Action},
           {"os", {{"name", r.Os.Name}, {"version", r.Os.Version}, {"arch", r.Os.Arch}}},
           {"features", r.Features}});
    j["rules"] = rules;
  } else {
    j["rules"] = nullptr;
  }
}

// The keys here and in the nested readers below match those to_json writes; a renamed key has to
// change on both sides.
Result<> ReadJSON(const nlohmann::json& j, JSONVanillaLibrary& l) {
  return json::Fields(j, "library")
      .Optional("downloads", l.Downloads)
      .Optional("extract", l.Extract)
      .Optional("name", l.Name)
      .Optional("natives", l.Natives)
      .Optional("rules", l.Rules)
      .Optional("url", l.Url)
      .Optional("sha1", l.Sha1)
      .Optional("size", l.Size)
      .Done();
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
