#include <windows.h>

#include "platform/process_end.hpp"

namespace orvane::platform {

void EndProcessNow(int status) {
  // ExitProcess would first detach every library while other threads may
  // hold their locks.
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
  // Not reached; the compiler is told so.
  ::ExitProcess(static_cast<UINT>(status));
}

}  // namespace orvane::platform
