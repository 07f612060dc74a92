/*
 * Asks Windows for the physical memory and for the process's affinity mask, whose set bits are the
 * cores.
 */
#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <thread>

#include "platform/machine_memory.hpp"

namespace orvane::platform {

std::optional<std::int64_t> MachineMemoryMB() {
  MEMORYSTATUSEX status{};
  // The call fails unless the structure's size is filled in first.
  status.dwLength = sizeof status;
  if (!::GlobalMemoryStatusEx(&status) || status.ullTotalPhys == 0) return std::nullopt;
  return static_cast<std::int64_t>(status.ullTotalPhys / (1024 * 1024));
}

unsigned UsableCores() {
  DWORD_PTR process = 0, system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
    return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace orvane::platform
