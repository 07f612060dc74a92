#include <fmt/format.h>
#include <windows.h>

#include "platform/os_version.hpp"

namespace orvane::platform {

// GetVersionEx answers what the program's manifest claims to support; the
// kernel's own call tells the truth. The rules test "major.minor", as Java's
// os.version has it ("10.0").
std::string OsVersion() {
  using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return "";
  const auto get = reinterpret_cast<GetVersion>(
      reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (get == nullptr || get(&info) != 0) return "";
  return fmt::format("{}.{}", info.dwMajorVersion, info.dwMinorVersion);
}

std::string MachineArchitecture() {
  SYSTEM_INFO info{};
  ::GetNativeSystemInfo(&info);
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64:
      return "amd64";
    case PROCESSOR_ARCHITECTURE_ARM64:
      return "arm64";
    case PROCESSOR_ARCHITECTURE_INTEL:
      return "386";
    default:
      return "unknown";
  }
}

}  // namespace orvane::platform
