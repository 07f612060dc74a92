// How much memory this process has held, for tests and benchmarks that show a
// body is refused or streamed without being held whole.
#pragma once

#include <cstdint>

namespace orvane::platform {

// The most resident memory (Windows: working set) this process has held so
// far, in KiB; 0 when the system does not say.
std::int64_t PeakResidentMemoryKiB();

}  // namespace orvane::platform
