// The payload of an error that refuses a start because the Java runtime it
// would run on is missing or damaged and could not be repaired; the player is
// offered to repair Java.
#pragma once

#include <string>

namespace orvane::runtime {

struct RuntimeUnusable {
  std::string component;  // the index component or the archive's folder
};

}  // namespace orvane::runtime
