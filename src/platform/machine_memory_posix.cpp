/*
 * Multiplies the count of physical pages by the page size.
 */
#include <unistd.h>

#include "platform/machine_memory.hpp"

namespace orvane::platform {

std::optional<std::int64_t> MachineMemoryMB() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return std::nullopt;
  // 4194304 pages of 4096 bytes give 16384.
  return static_cast<std::int64_t>(pages) * pageSize / (1024 * 1024);
}

}  // namespace orvane::platform
