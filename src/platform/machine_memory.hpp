// What the machine offers this process: memory, for bounding what the game
// may ask for, and cores, for sizing the threads that hash.
#pragma once

#include <cstdint>
#include <optional>

namespace orvane::platform {

// The machine's physical memory in megabytes; none when the system does not say.
std::optional<std::int64_t> MachineMemoryMB();

// The cores this process may run on (its affinity, which may be fewer than
// the machine has); at least 1.
unsigned UsableCores();

}  // namespace orvane::platform
