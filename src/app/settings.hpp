// The launcher's compiled-in settings: where the outside services are.
#pragma once

#include <string>

#include "app/demo_addresses.hpp"
#include "auth/settings.hpp"
#include "game/settings.hpp"
#include "sync/grpc_client.hpp"

namespace orvane::app {

struct Settings {
  std::string syncTarget;             // host:port of the sync service
  std::string newsSite;               // base address of the community website
  auth::Settings auth;                // Microsoft sign-in and the Xbox / game-services chain
  game::GameSettings game;            // game metadata hosts, Fabric, the Java runtime
  sync::ChannelOptions syncChannel;   // TLS and pinned CA of the sync service, call bounds
  bool allowUnsignedUpdates = false;  // apply unsigned updates when no update key is set

  // The values the build was configured with (the real services by default).
  static Settings Production();
  // A running demo world at `world`; `runtimeSha256` is the digest of its
  // runtime archive, computed when the demo world was built.
  static Settings Demo(const demo::Addresses& world, std::string runtimeSha256);
};

}  // namespace orvane::app
