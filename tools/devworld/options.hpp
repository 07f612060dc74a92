// orvane-devworld's command line: where its content comes from, where it
// reports its addresses, and the faults and token lifetimes to try by hand.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "faults/fault_plan.hpp"
#include "identity/identity_services.hpp"
#include "util/error.hpp"

namespace orvane::devworld {

struct WorldOptions {
  std::filesystem::path syncRoot = ORVANE_DEVWORLD_DIR "/sample";
  std::filesystem::path releases;        // empty: no launcher update is offered
  std::filesystem::path addressFile;     // empty: the addresses go to standard output only
  std::filesystem::path windowsRuntime;  // empty: the runtime index serves Linux's alone
  // PEM certificate chain and key of the sync service; both empty: plaintext.
  std::filesystem::path syncTlsCert, syncTlsKey;
  std::shared_ptr<FaultPlan> faults;  // set once a fault rule is given
  identity::Behaviour identity;
  std::chrono::seconds tokenLifetime = identity::IdentityConfig{}.TokenLifetime;
  std::chrono::seconds gameTokenLifetime = identity::IdentityConfig{}.GameTokenLifetime;
  bool help = false;
};

Result<WorldOptions> ParseOptions(int argc, char** argv);
std::string HelpText();

}  // namespace orvane::devworld
