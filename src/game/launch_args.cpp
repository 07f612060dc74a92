// The game's command line: class path, memory, the version's JVM and game
// arguments with their placeholders filled in.
#include <string_view>
#include <utility>

#include "game/launcher.hpp"
#include "game/library_files.hpp"
#include "game/meta/paths.hpp"

namespace orvane::game {

namespace {

constexpr std::string_view kQuickPlayMultiplayer = "is_quick_play_multiplayer";

// Values a launch may not know. A game option whose value is one of these,
// unfilled, is left out with its value rather than handed over literally.
constexpr std::string_view kClientId = "${clientid}";
constexpr std::string_view kXuid = "${auth_xuid}";

// The search resumes behind the inserted value, so a value containing its own placeholder cannot
// loop forever. In "a${classpath_separator}b" with ":" as the value, the match is at 1 and the
// search goes on from 2.
void replaceAll(std::string& text, std::string_view placeholder, std::string_view value) {
  for (auto at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

}  // namespace

std::string Launcher::classpath() const {
  const std::string root = mc_->RootDir();
  const std::string& separator = settings_.meta.traits.classPathSeparator;
  std::string out;
  for (const auto& file : LibraryFiles(*mc_, settings_.meta.Rules())) {
    // Native archives are unpacked into the natives folder by ensureNatives(), so they stay off
    // the class path.
    if (file.native) continue;
    out += meta::JoinPath({root, file.artifact.FilePath()});
    out += separator;
  }
  // Each library above left a separator behind it, so the first jar needs none in front. Libraries
  // a and b with jar c give a:b:c when the separator is a colon.
  bool first = true;
  for (const auto& item : mc_->ListJARs()) {
    if (!first) out += separator;
    out += meta::JoinPath({root, item->FilePath()});
    first = false;
  }
  return out;
}

std::string Launcher::applyJvmTemplates(std::string argument) const {
  const std::pair<std::string_view, std::string> table[] = {
      {"${natives_directory}", mc_->NativesDir()},
      {"${launcher_name}", settings_.launcherName},
      {"${launcher_version}", settings_.launcherVersion},
      {"${library_directory}", mc_->LibrariesDir()},
      {"${classpath_separator}", settings_.meta.traits.classPathSeparator},
      {"${version_name}", mc_->VersionName()},
      {"${classpath}", classpath()},
  };
  // A placeholder missing from the table stays in the argument as it is.
  for (const auto& [placeholder, value] : table) replaceAll(argument, placeholder, value);
  return argument;
}

std::string Launcher::applyGameTemplates(std::string argument, const PlayerCredential& credential,
                                         const std::string& gameDir) const {
  // Fills both ${version_name} and ${version_type} in game arguments, whereas the JVM arguments
  // take ${version_name} from mc_->VersionName().
  const std::string version = settings_.VersionText();
  std::vector<std::pair<std::string_view, std::string>> table = {
      {"${auth_player_name}", credential.Name()},
      {"${version_name}", version},
      {"${game_directory}", gameDir},
      {"${assets_root}", mc_->AssetsDir()},
      {"${assets_index_name}", mc_->AssetIndex()},
      {"${auth_uuid}", credential.ID()},
      {"${auth_access_token}", credential.AccessToken()},
      {"${auth_session}", credential.AccessToken()},
      {"${user_type}", "mojang"},
      {"${version_type}", version},
      {"${user_properties}", "{}"},
  };
  // Only what this launch has: other placeholders stay as they are.
  if (const auto& size = settings_.windowSize) {
    table.emplace_back("${resolution_width}", std::to_string(size->Width));
    table.emplace_back("${resolution_height}", std::to_string(size->Height));
  }
  if (server_) table.emplace_back("${quickPlayMultiplayer}", server_->Text());
  // An empty client id or xuid is not entered, so its placeholder survives the filling;
  // arguments() relies on that to drop the option.
  if (!settings_.clientId.empty()) table.emplace_back(kClientId, settings_.clientId);
  if (auto xuid = credential.Xuid(); !xuid.empty()) table.emplace_back(kXuid, std::move(xuid));
  for (const auto& [placeholder, value] : table) replaceAll(argument, placeholder, value);
  return argument;
}

meta::FeatureSet Launcher::gameFeatures() const {
  meta::FeatureSet features;
  if (settings_.windowSize) features.insert("has_custom_resolution");
  // A server alone is not enough: the version must have arguments for quick play. If it has none,
  // the feature stays off and arguments() adds --server and --port instead.
  if (server_ && mc_->UsesGameFeature(kQuickPlayMultiplayer))
    features.insert(std::string(kQuickPlayMultiplayer));
  return features;
}

std::vector<std::string> Launcher::arguments(const PlayerCredential& credential,
                                             const std::string& gameDir) const {
  std::vector<std::string> out;
  out.push_back("-Dminecraft.client.jar=" + mc_->ClientJAR());
  // Maximum and starting heap are the same, so a RAM of 2048 gives -Xmx2048m and -Xms2048m.
  out.push_back("-Xmx" + std::to_string(RAM) + "m");
  out.push_back("-Xms" + std::to_string(RAM) + "m");
  for (auto& argument : mc_->ArgumentsJVM()) out.push_back(applyJvmTemplates(std::move(argument)));
  // Versions with a log4j before 2.15 are safe only with their profile's configuration.
  if (const auto& logging = mc_->ClientLogging(); logging.Applies())
    out.push_back(logging.ArgumentFor(mc_->RootDir()));
  // The position matters: Java reads what precedes the main class as its own options and hands
  // what follows to the game.
  out.push_back(mc_->MainClass());
  const auto features = gameFeatures();
  for (auto& argument : mc_->ArgumentsGame(features)) {
    auto filled = applyGameTemplates(std::move(argument), credential, gameDir);
    // Matches just an argument that is nothing but the placeholder; one with other text around it
    // is passed on.
    if (filled == kClientId || filled == kXuid) {
      // The option name was pushed one step earlier and has to go with its value: "--xuid"
      // followed by "${auth_xuid}" leaves neither. back() is valid here because the main class is
      // already in the list, and a preceding argument without "--" is kept.
      if (out.back().starts_with("--")) out.pop_back();
      continue;
    }
    out.push_back(std::move(filled));
  }
  // Versions before quick play take the server as two options of their own.
  if (server_ && !features.contains(kQuickPlayMultiplayer))
    out.insert(out.end(), {"--server", server_->Host, "--port", std::to_string(server_->Port)});
  return out;
}

}  // namespace orvane::game
