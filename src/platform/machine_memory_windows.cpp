#include <windows.h>

#include "platform/machine_memory.hpp"

namespace orvane::platform {

std::optional<std::int64_t> MachineMemoryMB() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!::GlobalMemoryStatusEx(&status) || status.ullTotalPhys == 0) return std::nullopt;
  return static_cast<std::int64_t>(status.ullTotalPhys / (1024 * 1024));
}

}  // namespace orvane::platform
