// The Fabric installer archive compiled into the executable: the stand-in
// built from tools/fabric-installer, or the published installer when the
// build names one with ORVANE_FABRIC_INSTALLER_JAR.
#pragma once

#include <string_view>

namespace orvane::fabric_installer {

// The whole archive; empty when the build had neither a JDK nor a jar.
std::string_view EmbeddedInstallerJar();

}  // namespace orvane::fabric_installer
