// The modpack's launcher kind in JSON: read from a number or from its exact
// name ("Vanilla", "Forge", "Fabric", "NeoForge"), written as the number.
#pragma once

#include <nlohmann/json.hpp>

#include "sync/tsync_pb.hpp"
#include "util/error.hpp"

namespace orvane::sync {

// A name outside the list fails with "invalid minecraft launcher: <name>".
Result<pb::ModpackMeta::Launcher> LauncherFromJSON(const nlohmann::json& value);
nlohmann::json LauncherToJSON(pb::ModpackMeta::Launcher value);

}  // namespace orvane::sync
