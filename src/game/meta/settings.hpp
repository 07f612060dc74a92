// The addresses and resources game metadata comes from. The launcher's
// settings fill this in: the real services for the release build, the demo
// world's loopback hosts for the demo builds; tests point it at their own
// servers.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "game/meta/rules.hpp"
#include "game/runtime/settings.hpp"
#include "platform/os_version.hpp"
#include "platform/traits.hpp"

namespace orvane::meta {

struct MetaSettings {
  // Game metadata host; the manifest is <manifestBase>/mc/game/version_manifest.json.
  // Version profiles and asset indexes are fetched from the addresses the
  // manifest and the profiles name.
  std::string manifestBase;
  // The pauses before each new try of the manifest: growing, so that a host
  // in trouble is not asked again and again within a second.
  std::vector<std::chrono::milliseconds> manifestRetryPauses{
      std::chrono::milliseconds(250), std::chrono::milliseconds(500), std::chrono::seconds(1),
      std::chrono::seconds(2), std::chrono::seconds(4)};
  // Library repository (ends in "/"), for libraries named only by coordinates.
  std::string librariesBase;
  // Asset object store (ends in "/"): <assetsBase><first two>/<hash>.
  std::string assetsBase;
  // Fabric Maven repository (ends in "/"), for the Fabric profile's libraries.
  std::string fabricMavenBase;
  // Fabric metadata host the installer asks for loader profiles. Empty: the
  // installer's own default (the real Fabric host); otherwise handed to it
  // as the Java system property "orvane.fabric.meta".
  std::string fabricMetaHost;
  // Forge's and NeoForge's Maven repositories (each ends in "/"): their
  // installers, with the .sha1 published beside each, and the libraries
  // their profiles name.
  std::string forgeMavenBase;
  std::string neoforgeMavenBase;
  // The Fabric installer archive the executable holds; written into the game
  // root as fabric-installer.jar when missing.
  std::string_view fabricInstallerJar;
  // The Java runtime that runs the installer.
  runtime::RuntimeSettings runtime;
  // The launcher's folder in the user cache (the build's application name):
  // the game root <cache>/<appFolder>/minecraft and the Java runtime beside it.
  std::string appFolder;
  // Which operating system the rules and natives are judged for.
  platform::PlatformTraits traits = platform::PlatformTraits::Current();
  // The system version the rules' version patterns are matched against.
  std::string osVersion = platform::OsVersion();

  // What profile rules are judged against, with `features` switched on.
  RuleEnvironment Rules(FeatureSet features = {}) const {
    return RuleEnvironment(traits, osVersion, std::move(features));
  }
};

}  // namespace orvane::meta
