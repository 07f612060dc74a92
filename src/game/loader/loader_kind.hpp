// The kind of loader a modpack's game runs with: the values of the sync
// protocol's ModpackMeta.Launcher, taken from the wire once and used from
// there to the game.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "util/error.hpp"

namespace orvane::loader {

enum class LoaderKind : std::int32_t { Vanilla = 0, Forge = 1, Fabric = 2, NeoForge = 3 };

// The kind's name in the sync protocol, or its number when it has none.
std::string LoaderKindName(LoaderKind kind);

// Stored as its number; any number is read, and refused only where it is used.
Result<> ReadJSON(const nlohmann::json& value, LoaderKind& kind);

}  // namespace orvane::loader
