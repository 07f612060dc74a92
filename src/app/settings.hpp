// The launcher's settings: what this build is and where the outside services
// are. The program entries hand them in; the libraries read no build setting.
#pragma once

#include <string>

#include "app/demo_addresses.hpp"
#include "auth/settings.hpp"
#include "game/settings.hpp"
#include "sync/grpc_client.hpp"

namespace orvane::app {

struct Settings {
  // What this build is, whichever services it talks to.
  struct Build {
    std::string appName;          // names the application folders
    std::string version;          // this launcher's version
    std::string type;             // "production" or "dev", as the page and the service are told
    std::string updatePublicKey;  // the key launcher updates must be signed with; blank: none
    // The service the page shows players' heads from (compiled into the page too).
    std::string headRender;
  };

  Build build;
  std::string syncTarget;             // host:port of the sync service
  std::string newsSite;               // base address of the community website
  auth::Settings auth;                // Microsoft sign-in and the Xbox / game-services chain
  game::GameSettings game;            // game metadata hosts, Fabric, the Java runtime
  sync::ChannelOptions syncChannel;   // TLS and pinned CA of the sync service, call bounds
  bool allowUnsignedUpdates = false;  // apply unsigned updates when no update key is set

  // The values the build was configured with (the real services by default),
  // written by the configure step into the one unit the programs link
  // (production_settings.cpp.in). The Fabric installer jar is set by the
  // program entry, which links it.
  static Settings Production();
  // A running demo world at `world`; `runtimeSha256` is the digest of its
  // runtime archive, computed when the demo world was built. `build` is left
  // to the program.
  static Settings Demo(const demo::Addresses& world, std::string runtimeSha256);
};

}  // namespace orvane::app
