// The client-side processors of a modern install profile: their arguments
// filled, their outputs checked by SHA-1, and each run as a Java process
// when some output does not check.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/loader/forge/install_profile.hpp"
#include "game/loader/zip_reader.hpp"
#include "game/meta/minecraft_version.hpp"
#include "game/meta/settings.hpp"
#include "game/runtime/java_version.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::loader::forge {

// What the processors' arguments are filled from.
struct ProcessorEnvironment {
  std::string root;                         // the game root: {ROOT}
  std::string librariesDir;                 // {LIBRARY_DIR}; "[coordinates]" name files in it
  std::string minecraftJar;                 // the vanilla client jar: {MINECRAFT_JAR}
  std::string minecraftVersion;             // {MINECRAFT_VERSION}
  std::string installer;                    // the kept installer: {INSTALLER}
  std::string workDir;                      // where "/path" entries of the installer are unpacked
  std::map<std::string, std::string> data;  // the client's values of "data"
};

// Fills one argument (or output name or digest): "[coordinates]" is that
// library's path; each "{NAME}" is a built-in value or the data entry of that
// name, whose "[coordinates]" is a library path, "'text'" the text and
// "/path" the installer's entry of that name, unpacked into the work folder.
// An unknown name, or a path that would leave its folder, is refused.
Result<std::string> FillArgument(std::string_view argument, const ProcessorEnvironment& env,
                                 const ZipReader& installer);

// Runs the client's processors in order on the Java of `java`, unless every
// output they name already holds its digest. Each run's output goes to a
// log in the work folder; a failing processor is named with its last lines.
// After each run, its outputs must hold their digests.
Result<> RunClientProcessors(const Context& ctx, const std::vector<Processor>& processors,
                             const ProcessorEnvironment& env, const runtime::JavaVersion& java,
                             const meta::MetaSettings& settings, const meta::InstallStep& step);

}  // namespace orvane::loader::forge
