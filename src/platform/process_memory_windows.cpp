/*
 * Reads the peak working set from the process's memory counters and turns bytes into KiB:
 * 10,485,760 bytes give 10,240.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include "platform/process_memory.hpp"

namespace orvane::platform {

std::int64_t PeakResidentMemoryKiB() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return static_cast<std::int64_t>(counters.PeakWorkingSetSize / 1024);
}

}  // namespace orvane::platform
