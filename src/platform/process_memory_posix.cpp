/*
 * Takes the peak from getrusage, for this process without its children.
 */
#include <sys/resource.h>

#include "platform/process_memory.hpp"

namespace orvane::platform {

std::int64_t PeakResidentMemoryKiB() {
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return usage.ru_maxrss;  // KiB on Linux
}

}  // namespace orvane::platform
