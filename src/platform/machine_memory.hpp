// How much memory the machine has, for bounding what the game may ask for.
#pragma once

#include <cstdint>
#include <optional>

namespace orvane::platform {

// The machine's physical memory in megabytes; none when the system does not say.
std::optional<std::int64_t> MachineMemoryMB();

}  // namespace orvane::platform
