// The installer archive itself is in the assembler source generated beside
// this file (tools/fabric-installer/CMakeLists.txt).
#include "fabric_installer/embedded.hpp"

#include <cstddef>

extern "C" const char orvane_fabric_installer_jar[], orvane_fabric_installer_jar_end[];

namespace orvane::fabric_installer {

std::string_view EmbeddedInstallerJar() {
  return {orvane_fabric_installer_jar,
          static_cast<std::size_t>(orvane_fabric_installer_jar_end - orvane_fabric_installer_jar)};
}

}  // namespace orvane::fabric_installer
