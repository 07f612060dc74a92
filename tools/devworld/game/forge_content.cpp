/*
 * Builds the Forge and NeoForge installer jars of the demo world and enters them in a table of
 * served files, along with the libraries that are to be downloaded on their own. The functions
 * forge and neoforge each fill a LoaderInstaller with coordinates, two JSON documents and lists of
 * libraries; serve then adds the libraries to the documents, zips everything and writes into the
 * caller's FileTable. ReadForgeStandinFiles has to succeed first, because its bytes go into the
 * jars and also into the SHA-1 digests that the install profiles promise. Errors travel up through
 * Result at the first failure, and entries already made in the table stay there.
 */
#include "game/forge_content.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "game/zip_writer.hpp"
#include "platform/atomic_file.hpp"

namespace orvane::devworld {

namespace {

using nlohmann::ordered_json;

// One library of a loader. Those inside the installer's maven/ folder have
// an empty address, as the real installers write them.
struct LoaderLibrary {
  std::string name;
  // The bytes of the jar, not a path. The digest and size in the JSON are computed from them, so
  // they match what is packed or served.
  std::string jar;
  // Decides two things that have to agree: serve packs the jar under maven/ instead of serving it,
  // and libraryEntry leaves the url empty.
  bool inInstaller = false;
};

// A loader's installer before it is put together: the libraries are added
// to the two JSON documents with the repository's address.
struct LoaderInstaller {
  std::string coords;  // the installer is <coords>:installer
  // Becomes install_profile.json, and version below becomes version.json. Both lack their
  // "libraries" array until serve fills it in. The ordered type keeps keys in the order they are
  // written here.
  ordered_json profile;
  ordered_json version;
  std::vector<LoaderLibrary> versionLibraries;  // named by the version JSON
  std::vector<LoaderLibrary> profileLibraries;  // named by the install profile only
  std::vector<ZipEntry> data;                   // the processors' files under data/
};

// Makes a library from a generated jar. That jar holds no classes, so a library whose code has to
// run, such as a processor, is built from ForgeStandinFiles instead.
Result<LoaderLibrary> standin(const std::string& name, const std::string& moduleName = "",
                              bool inInstaller = false) {
  auto jar = PlainJar(name, moduleName);
  if (!jar) return Fail(jar.error());
  return LoaderLibrary{name, std::move(*jar), inInstaller};
}

// Stand-ins for every name, in order. The jar handler names its module, as
// the version's --add-opens arguments do.
Result<std::vector<LoaderLibrary>> standins(const std::vector<std::string>& names,
                                            bool inInstaller = false) {
  std::vector<LoaderLibrary> out;
  for (const auto& name : names) {
    // The closing colon makes the artifact name match in full, whatever the version: 2.1.10 for
    // Forge, 3.0.8 for NeoForge. Without a name in its manifest Java would derive the module name
    // from the file name, giving securejarhandler, which is not the name the --add-opens and
    // --add-exports arguments use.
    const bool handler = name.starts_with("cpw.mods:securejarhandler:");
    auto lib = standin(name, handler ? "cpw.mods.securejarhandler" : "", inInstaller);
    if (!lib) return Fail(lib.error());
    out.push_back(std::move(*lib));
  }
  return out;
}

// One element of a "libraries" array. For org.ow2.asm:asm:9.5 the path is
// org/ow2/asm/asm/9.5/asm-9.5.jar, and the url is mavenBase with that path appended, the same
// place where serve files the jar. mavenBase therefore has to end in a slash.
ordered_json libraryEntry(const LoaderLibrary& lib, const std::string& mavenBase) {
  const auto path = MavenPath(lib.name);
  return {{"name", lib.name},
          {"downloads",
           {{"artifact",
             {{"sha1", Sha1Hex(lib.jar)},
              {"size", lib.jar.size()},
              {"url", lib.inInstaller ? "" : mavenBase + path},
              {"path", path}}}}}};
}

// A value of the install profile's "data" object: the installer picks one of the two texts by the
// side it installs, so a processor can name {PATCHED} without knowing the side.
ordered_json sides(const std::string& client, const std::string& server) {
  return {{"client", client}, {"server", server}};
}
// The quoting tells the installer how to read a data value: 'text' is taken as it stands,
// [group:artifact:version] becomes the path of that artifact in the libraries folder, and a bare
// /data/... is a file inside the installer.
std::string literal(const std::string& text) {
  return "'" + text + "'";
}
std::string artifact(const std::string& coords) {
  return "[" + coords + "]";
}

// The JVM arguments both loaders' version JSON carry: the bootstrap
// launcher's module path and ignore list, and the openings its jar handler needs.
ordered_json jvmArguments(const std::vector<LoaderLibrary>& modules, const std::string& ignore) {
  std::string modulePath;
  for (const auto& lib : modules) {
    // The separator goes between entries only. Two modules give
    // ${library_directory}/cpw/mods/bootstraplauncher/1.1.2/bootstraplauncher-1.1.2.jar, then
    // ${classpath_separator}, then ${library_directory}/ and the path of the second.
    if (!modulePath.empty()) modulePath += "${classpath_separator}";
    modulePath += "${library_directory}/" + MavenPath(lib.name);
  }
  return {"-Djava.net.preferIPv6Addresses=system",
          "-DignoreList=" + ignore,
          "-DmergeModules=jna-5.10.0.jar,jna-platform-5.10.0.jar",
          "-DlibraryDirectory=${library_directory}",
          "-p",
          modulePath,
          "--add-modules",
          "ALL-MODULE-PATH",
          "--add-opens",
          "java.base/java.util.jar=cpw.mods.securejarhandler",
          "--add-opens",
          "java.base/java.lang.invoke=cpw.mods.securejarhandler",
          "--add-exports",
          "java.base/sun.security.util=cpw.mods.securejarhandler",
          "--add-exports",
          "jdk.naming.dns/com.sun.jndi.dns=java.naming"};
}

// The fields both install profiles share. versionId has to equal the id given to versionHead, and
// "json" points at the version.json entry that serve puts at the root of the installer.
ordered_json profileHead(const std::string& profile, const std::string& versionId,
                         const std::string& minecraft) {
  return {{"spec", 1},
          {"profile", profile},
          {"version", versionId},
          {"path", nullptr},
          {"minecraft", minecraft},
          {"serverJarPath",
           "{LIBRARY_DIR}/net/minecraft/server/{MINECRAFT_VERSION}/server-{MINECRAFT_VERSION}.jar"},
          {"json", "/version.json"},
          {"welcome", "The demo world's " + profile + " installer."},
          {"mirrorList", ""},
          {"hideExtract", true}};
}

// The fields both version documents share. The time is passed as finished text because the two
// loaders write it in different forms. inheritsFrom makes the launcher merge this document with
// the profile of the plain game version.
ordered_json versionHead(const std::string& id, const std::string& minecraft, const char* time) {
  return {{"id", id},
          {"time", time},
          {"releaseTime", time},
          {"type", "release"},
          {"mainClass", "cpw.mods.bootstraplauncher.BootstrapLauncher"},
          {"inheritsFrom", minecraft},
          {"logging", ordered_json::object()}};
}

// Named both as a library and in the classpath of each processor below. The installer finds the
// jar through this name, so the two uses have to stay identical.
constexpr const char* kSupportLibrary = "org.orvane.demo:processor-support:1.0.0";

// Forge 1.20.1: the client jar split, its classes patched; the loader's
// runtime jars are in the installer and named by the install profile only.
Result<LoaderInstaller> forge(const ForgeStandinFiles& s) {
  const std::string mc = kDemoGameVersion;
  const std::string full = mc + "-" + kDemoForgeVersion;
  const std::string mcp = "20230612.114412";
  const std::string id = mc + "-forge-" + kDemoForgeVersion;
  LoaderInstaller out;
  out.coords = "net.minecraftforge:forge:" + full;

  // This jar comes from the files read from disk because versionHead names its class as the main
  // class; a jar from PlainJar would have nothing to start.
  std::vector<LoaderLibrary> modules = {{"cpw.mods:bootstraplauncher:1.1.2", s.bootstrapLauncher}};
  auto rest = standins({"cpw.mods:securejarhandler:2.1.10", "org.ow2.asm:asm:9.5",
                        "org.ow2.asm:asm-commons:9.5", "org.ow2.asm:asm-util:9.5",
                        "org.ow2.asm:asm-analysis:9.5", "org.ow2.asm:asm-tree:9.5",
                        "net.minecraftforge:JarJarFileSystems:0.3.19"});
  if (!rest) return Fail(rest.error());
  modules.insert(modules.end(), rest->begin(), rest->end());
  auto classPath =
      standins({"net.minecraftforge:fmlloader:" + full, "net.sf.jopt-simple:jopt-simple:5.0.4"});
  if (!classPath) return Fail(classPath.error());
  // modules stays a list of its own, since jvmArguments puts exactly these jars on the module
  // path. The classPath libraries are added to the version's libraries but not to that path.
  out.versionLibraries = modules;
  out.versionLibraries.insert(out.versionLibraries.end(), classPath->begin(), classPath->end());

  auto runtime = standins(
      {"net.minecraftforge:fmlcore:" + full, "net.minecraftforge:javafmllanguage:" + full,
       "net.minecraftforge:lowcodelanguage:" + full, "net.minecraftforge:mclanguage:" + full,
       "net.minecraftforge:forge:" + full + ":universal"},
      true);
  if (!runtime) return Fail(runtime.error());
  // The two tools are downloaded from the repository, while the support library and the runtime
  // jars travel inside the installer, so this loader exercises both ways of getting a library.
  out.profileLibraries = {{"net.minecraftforge:jarsplitter:1.1.4", s.jarSplitter},
                          {"net.minecraftforge:binarypatcher:1.1.1", s.binaryPatcher},
                          {kSupportLibrary, s.processorSupport, true}};
  out.profileLibraries.insert(out.profileLibraries.end(), runtime->begin(), runtime->end());

  const std::string client = "net.minecraft:client:" + mc + "-" + mcp;
  const std::string server = "net.minecraft:server:" + mc + "-" + mcp;
  const std::string otherSide = literal(Sha1Hex("server side"));
  out.profile = profileHead("forge", id, mc);
  // The client digests are computed from the expected result jars, so the processors have to
  // reproduce forge-slim.jar, forge-extra.jar and forge-client.jar byte for byte. With mc 1.20.1,
  // MC_SLIM for the client reads [net.minecraft:client:1.20.1-20230612.114412:slim].
  out.profile["data"] = {
      {"BINPATCH", sides("/data/client-patches.zip", "/data/server-patches.zip")},
      {"MCP_VERSION", sides(literal(mcp), literal(mcp))},
      {"MC_SLIM", sides(artifact(client + ":slim"), artifact(server + ":slim"))},
      {"MC_SLIM_SHA", sides(literal(Sha1Hex(s.forgeSlim)), otherSide)},
      {"MC_EXTRA", sides(artifact(client + ":extra"), artifact(server + ":extra"))},
      {"MC_EXTRA_SHA", sides(literal(Sha1Hex(s.forgeExtra)), otherSide)},
      {"MC_UNPACKED", sides(artifact(server + ":unpacked"), artifact(server + ":unpacked"))},
      {"PATCHED", sides(artifact(out.coords + ":client"), artifact(out.coords + ":server"))},
      {"PATCHED_SHA", sides(literal(Sha1Hex(s.forgeClient)), otherSide)}};
  const ordered_json support = {kSupportLibrary};
  // The order is the order of work: the split writes {MC_SLIM}, which the patcher then reads as
  // --clean. Each "jar" has to repeat the coordinates of an entry in profileLibraries. A processor
  // without "sides" runs on both sides.
  out.profile["processors"] = {
      {{"jar", "net.minecraftforge:jarsplitter:1.1.4"},
       {"classpath", support},
       {"args", {"--input", "{MINECRAFT_JAR}", "--slim", "{MC_SLIM}", "--extra", "{MC_EXTRA}"}},
       {"outputs", {{"{MC_SLIM}", "{MC_SLIM_SHA}"}, {"{MC_EXTRA}", "{MC_EXTRA_SHA}"}}}},
      // A client must not run it: its input is the server's jar.
      {{"sides", {"server"}},
       {"jar", "net.minecraftforge:jarsplitter:1.1.4"},
       {"classpath", support},
       {"args", {"--input", "{MC_UNPACKED}", "--slim", "{MC_SLIM}", "--extra", "{MC_EXTRA}"}}},
      {{"sides", {"client"}},
       {"jar", "net.minecraftforge:binarypatcher:1.1.1"},
       {"classpath", support},
       {"args",
        {"--clean", "{MC_SLIM}", "--output", "{PATCHED}", "--apply", "{BINPATCH}", "--side",
         "{SIDE}", "--minecraft", "{MINECRAFT_VERSION}", "--root", "{ROOT}", "--libraries",
         "{LIBRARY_DIR}"}},
       {"outputs", {{"{PATCHED}", "{PATCHED_SHA}"}}}}};

  out.version = versionHead(id, mc, "2024-06-17T20:21:01+00:00");
  out.version["arguments"] = {
      {"game",
       {"--launchTarget", "forgeclient", "--fml.forgeVersion", kDemoForgeVersion, "--fml.mcVersion",
        mc, "--fml.forgeGroup", "net.minecraftforge", "--fml.mcpVersion", mcp}},
      {"jvm", jvmArguments(modules,
                           "bootstraplauncher,securejarhandler,asm-commons,asm-util,asm-analysis,"
                           "asm-tree,asm,JarJarFileSystems,client-extra,fmlcore,javafmllanguage,"
                           "lowcodelanguage,mclanguage,forge-,${version_name}.jar")}};
  // A zip entry has no leading slash, whereas BINPATCH above names the same file as
  // /data/client-patches.zip.
  out.data = {{"data/client-patches.zip", s.forgePatches}};
  return out;
}

// NeoForge 21.1: one processor patches the whole client jar with patches it
// reads from the installer itself; the loader names a newer log4j than the
// game; its times carry nanoseconds and no zone.
Result<LoaderInstaller> neoforge(const ForgeStandinFiles& s) {
  const std::string mc = kDemoJava21GameVersion;
  const std::string v = kDemoNeoForgeVersion;
  const std::string id = "neoforge-" + v;
  LoaderInstaller out;
  out.coords = "net.neoforged:neoforge:" + v;

  // The same launcher bytes as in forge, published under another version. The lists otherwise
  // follow the same split into modules and class path.
  std::vector<LoaderLibrary> modules = {{"cpw.mods:bootstraplauncher:2.0.2", s.bootstrapLauncher}};
  auto rest = standins({"cpw.mods:securejarhandler:3.0.8", "org.ow2.asm:asm:9.7",
                        "org.ow2.asm:asm-commons:9.7", "org.ow2.asm:asm-tree:9.7",
                        "org.ow2.asm:asm-util:9.7", "org.ow2.asm:asm-analysis:9.7",
                        "net.neoforged:JarJarFileSystems:0.4.1"});
  if (!rest) return Fail(rest.error());
  modules.insert(modules.end(), rest->begin(), rest->end());
  auto classPath = standins({"net.neoforged.fancymodloader:loader:4.0.24",
                             "org.apache.logging.log4j:log4j-api:2.22.1",
                             "net.sf.jopt-simple:jopt-simple:6.0-alpha-3"});
  if (!classPath) return Fail(classPath.error());
  out.versionLibraries = modules;
  out.versionLibraries.insert(out.versionLibraries.end(), classPath->begin(), classPath->end());

  auto universal = standin(out.coords + ":universal", "", true);
  if (!universal) return Fail(universal.error());
  // Unlike in forge, the support library has an address here and is downloaded; only the universal
  // jar is packed into the installer.
  out.profileLibraries = {{"net.neoforged.installertools:binarypatcher:2.1.2", s.binaryPatcher},
                          {kSupportLibrary, s.processorSupport},
                          std::move(*universal)};

  out.profile = profileHead("NeoForge", id, mc);
  out.profile["data"] = {
      {"MC_SERVER",
       sides(artifact("net.minecraft:server:" + mc), artifact("net.minecraft:server:" + mc))},
      {"PATCHED", sides(artifact(out.coords + ":client"), artifact(out.coords + ":server"))},
      {"PATCHED_SHA", sides(literal(Sha1Hex(s.neoforgeClient)), literal(Sha1Hex("server side")))}};
  const ordered_json support = {kSupportLibrary};
  // Builds the processor for one side. For "client" the patch argument becomes
  // data/client-patches.zip, the entry added to out.data below. {PATCHED} and {PATCHED_SHA} need
  // no side of their own, as the data object resolves them.
  const auto patcher = [&](const char* side, const char* clean) {
    return ordered_json{{"sides", {side}},
                        {"jar", "net.neoforged.installertools:binarypatcher:2.1.2"},
                        {"classpath", support},
                        {"args",
                         {"--clean", clean, "--output", "{PATCHED}", "--installer", "{INSTALLER}",
                          "--patch", std::string("data/") + side + "-patches.zip", "--side",
                          "{SIDE}", "--minecraft", "{MINECRAFT_VERSION}", "--root", "{ROOT}"}},
                        {"outputs", {{"{PATCHED}", "{PATCHED_SHA}"}}}};
  };
  out.profile["processors"] = {patcher("server", "{MC_SERVER}"),
                               patcher("client", "{MINECRAFT_JAR}")};

  out.version = versionHead(id, mc, "2024-10-27T15:38:10.385473551");
  // The ignore list spells out whole file names with versions, where Forge's uses bare names.
  // Changing a version in modules above means changing it here too: org.ow2.asm:asm:9.7 is listed
  // as asm-9.7.jar.
  out.version["arguments"] = {
      {"game",
       {"--fml.neoForgeVersion", v, "--fml.fmlVersion", "4.0.24", "--fml.mcVersion", mc,
        "--fml.neoFormVersion", "20240808.144430", "--launchTarget", "forgeclient"}},
      {"jvm", jvmArguments(modules,
                           "securejarhandler-3.0.8.jar,asm-9.7.jar,asm-commons-9.7.jar,"
                           "asm-tree-9.7.jar,asm-util-9.7.jar,asm-analysis-9.7.jar,"
                           "bootstraplauncher-2.0.2.jar,JarJarFileSystems-0.4.1.jar,"
                           "${version_name}.jar")}};
  out.data = {{"data/client-patches.zip", s.neoforgePatches}};
  return out;
}

// Puts the installer together and serves it, with its digest, and every
// library that has an address.
Result<> serve(LoaderInstaller loader, const std::string& hostBase, const std::string& prefix,
               FileTable& files) {
  // hostBase carries no closing slash, and prefix begins and ends with one: the url is hostBase +
  // prefix + path, while the table key is prefix + path alone.
  const std::string mavenBase = hostBase + prefix;
  // The manifest comes first because Java's JarInputStream looks for it only at the start of a
  // jar, after an optional META-INF/ entry. The blank line ends its main section.
  std::vector<ZipEntry> entries = {
      {"META-INF/", "", 0755},
      {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nCreated-By: orvane-devworld\r\n\r\n"}};
  // Fills one document's "libraries" and, in the same pass, sends each jar to the installer or to
  // the table. Starting from an empty array keeps the key an array even for an empty list.
  auto add = [&](const std::vector<LoaderLibrary>& libs, ordered_json& doc) {
    doc["libraries"] = ordered_json::array();
    for (const auto& lib : libs) {
      doc["libraries"].push_back(libraryEntry(lib, mavenBase));
      if (lib.inInstaller)
        entries.push_back({"maven/" + MavenPath(lib.name), lib.jar});
      else
        files[prefix + MavenPath(lib.name)] = ServedFile{lib.jar, "application/java-archive"};
    }
  };
  add(loader.versionLibraries, loader.version);
  add(loader.profileLibraries, loader.profile);
  // The documents may be turned into text only after both add calls, or they would go into the
  // installer without their libraries.
  entries.push_back({"install_profile.json", loader.profile.dump(2)});
  entries.push_back({"version.json", loader.version.dump(2)});
  entries.insert(entries.end(), loader.data.begin(), loader.data.end());
  auto installer = MakeZip(entries);
  // On this failure the loader's downloadable libraries are already in files, but its installer is
  // not.
  if (!installer) return Fail(installer.error());
  files[prefix + MavenPath(loader.coords + ":installer")] =
      ServedFile{std::move(*installer), "application/java-archive"};
  return {};
}

}  // namespace

Result<ForgeStandinFiles> ReadForgeStandinFiles(const std::filesystem::path& folder) {
  ForgeStandinFiles out;
  // Each pointer leads to a field of out, so the loop fills the struct in place. It is done with
  // them before out is returned.
  const std::pair<const char*, std::string*> files[] = {
      {"processor-support.jar", &out.processorSupport},
      {"jarsplitter.jar", &out.jarSplitter},
      {"binarypatcher.jar", &out.binaryPatcher},
      {"bootstraplauncher.jar", &out.bootstrapLauncher},
      {"forge-client-patches.zip", &out.forgePatches},
      {"neoforge-client-patches.zip", &out.neoforgePatches},
      {"forge-slim.jar", &out.forgeSlim},
      {"forge-extra.jar", &out.forgeExtra},
      {"forge-client.jar", &out.forgeClient},
      {"neoforge-client.jar", &out.neoforgeClient}};
  for (const auto& [name, field] : files) {
    auto bytes = platform::ReadWholeFile(folder / name);
    // The first unreadable file ends the whole read with its path in the message; no partly filled
    // struct reaches the caller.
    if (!bytes) return Fail("cannot read {}", (folder / name).string());
    *field = std::move(*bytes);
  }
  return out;
}

// Adds both loaders to a table that may already hold other files; an entry with the same path is
// replaced. Each loader has its own prefix, which keeps their repositories apart. If NeoForge
// fails, the Forge entries remain, so a caller that gets an error should not serve the table.
Result<> AddForgeRepositories(const std::string& hostBase, const ForgeStandinFiles& standin,
                              FileTable& files) {
  auto forgeInstaller = forge(standin);
  if (!forgeInstaller) return Fail(forgeInstaller.error());
  if (auto served = serve(std::move(*forgeInstaller), hostBase, kForgeMavenPath, files); !served)
    return served;
  auto neoforgeInstaller = neoforge(standin);
  if (!neoforgeInstaller) return Fail(neoforgeInstaller.error());
  return serve(std::move(*neoforgeInstaller), hostBase, kNeoForgeMavenPath, files);
}

}  // namespace orvane::devworld
