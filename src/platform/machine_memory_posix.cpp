/*
 * Works out the memory from the page count and the page size, and the cores from the scheduler's
 * affinity mask.
 */
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "platform/machine_memory.hpp"

namespace orvane::platform {

std::optional<std::int64_t> MachineMemoryMB() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return std::nullopt;
  // Widened before multiplying: 4,194,304 pages of 4096 bytes give 16384.
  return static_cast<std::int64_t>(pages) * pageSize / (1024 * 1024);
}

unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0)
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  // hardware_concurrency may return 0.
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace orvane::platform
