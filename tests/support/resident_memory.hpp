// Whether resident memory tells what a test holds. AddressSanitizer keeps freed
// blocks in quarantine (256 MiB by default) before reusing them, so under it
// resident memory grows with every allocation, held or not, and memory bounds
// are checked only without it.
#pragma once

namespace orvane::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentMemoryIsMeaningful = false;
#else
inline constexpr bool kResidentMemoryIsMeaningful = true;
#endif

}  // namespace orvane::test
