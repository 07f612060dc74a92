// Whether resident memory tells what a test holds. AddressSanitizer keeps freed
// blocks in quarantine (256 MiB by default) before reusing them, so under it
// resident memory grows with every allocation, held or not; ThreadSanitizer
// keeps shadow memory several times the size of what the program touches,
// resident as well. Memory bounds are checked only without either.
#pragma once

namespace orvane::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kResidentMemoryIsMeaningful = false;
#else
inline constexpr bool kResidentMemoryIsMeaningful = true;
#endif

}  // namespace orvane::test
