/*
 * Builds the demo game's downloads in memory as two tables from URL path to body, one for the
 * metadata host and one for the Fabric host. Work runs from the leaves upwards: jars and assets
 * are made and hashed first, then the index and the version profiles that name them by digest, and
 * last the manifest that names the profiles. Changing a body therefore changes the digests and
 * paths in the documents above it. Optional Forge repositories are added near the end, and the
 * SHA-1 side files come last because they are derived from the finished tables.
 */
#include "game/content.hpp"

#include <openssl/evp.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "game/forge_content.hpp"
#include "game/zip_writer.hpp"

namespace orvane::devworld {

namespace {

using nlohmann::ordered_json;

// The buffer has room for the longest digest, and EVP_Digest reports how many bytes it used. Each
// byte becomes two lowercase digits with a leading zero kept, so SHA-1 gives 40 characters and
// SHA-256 gives 64.
std::string digestHex(std::string_view bytes, const EVP_MD* md) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, md, nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

// The extra text is placed between two header lines, so it must bring its own line end. The empty
// line at the end closes the manifest's main section.
std::string manifestText(const std::string& title, const std::string& extra = "") {
  return "Manifest-Version: 1.0\r\nImplementation-Title: " + title + "\r\n" + extra +
         "Created-By: orvane-devworld\r\n\r\n";
}

// A native archive with one library file for its platform.
Result<std::string> nativesJar(const std::string& name, const std::string& file) {
  return MakeZip({{"META-INF/", "", 0755},
                  {"META-INF/MANIFEST.MF", manifestText(name)},
                  {file, "demo native library of " + name + "\n", 0755}});
}

// One row of the library table in BuildGameContent. An empty nativeFile selects a plain jar, and
// two empty rule lists leave the entry without a "rules" key.
struct Library {
  std::string name;
  std::string nativeFile;               // for 1.20.1-style native jars
  std::vector<std::string> ruleOs;      // one "allow" rule per entry; "" = no os
  std::vector<std::string> disallowOs;  // "disallow" rules after the allows
};

}  // namespace

// Turns group:artifact:version, with an optional :classifier and @extension, into a repository
// path. For example, "org.lwjgl:lwjgl:3.3.1:natives-linux" becomes
// "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar". Callers must give at least the first
// three parts.
std::string MavenPath(const std::string& name) {
  std::string coords = name;
  std::string ext = "jar";
  // The extension is cut off before the split, or it would stay attached to the version or
  // classifier.
  if (const auto at = coords.find('@'); at != std::string::npos) {
    ext = coords.substr(at + 1);
    coords.resize(at);
  }
  std::vector<std::string> p;
  std::size_t start = 0;
  // The last part has no colon after it; npos is then passed on as the length, which takes the
  // rest of the string.
  for (auto end = coords.find(':');; end = coords.find(':', start)) {
    p.push_back(coords.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Only the dots of the group become slashes; those in the artifact and the version stay.
  std::string group = p[0];
  for (auto& c : group)
    if (c == '.') c = '/';
  std::string file = p[1] + "-" + p[2] + (p.size() > 3 ? "-" + p[3] : "") + "." + ext;
  return group + "/" + p[1] + "/" + p[2] + "/" + file;
}

// The library's name goes into the manifest and the text entry, so two libraries differ in content
// and digest. Colons become dashes because the name also serves as a file name inside the archive.
// An empty moduleName leaves the module header out altogether.
Result<std::string> PlainJar(const std::string& name, const std::string& moduleName) {
  std::string file = name;
  for (auto& c : file)
    if (c == ':') c = '-';
  const std::string extra =
      moduleName.empty() ? "" : "Automatic-Module-Name: " + moduleName + "\r\n";
  return MakeZip({{"META-INF/", "", 0755},
                  {"META-INF/MANIFEST.MF", manifestText(name, extra)},
                  {"orvane-demo/" + file + ".txt", "demo library " + name + "\n"}});
}

std::string Sha1Hex(std::string_view bytes) {
  return digestHex(bytes, EVP_sha1());
}
std::string Sha256Hex(std::string_view bytes) {
  return digestHex(bytes, EVP_sha256());
}

// Fills one GameContent from top to bottom, with lambdas that add files to its tables as the
// documents naming them are written. The first archive that cannot be made ends the build with its
// error, and the partly filled tables are dropped.
Result<GameContent> BuildGameContent(const GameContentInput& in) {
  GameContent out;
  const std::string libBase = in.metaBase + "/libraries/";
  const std::string mavenBase = in.fabricBase + "/maven/";
  // Table keys are bare paths, while URLs written into documents put in.metaBase in front of the
  // same path. Serving a path a second time replaces the earlier body.
  auto serveMeta = [&](const std::string& path, std::string body, const char* type) {
    out.meta[path] = ServedFile{std::move(body), type};
  };
  // Native archives by classifier (the older style): served, and their
  // "classifiers" object returned. Each pair is a classifier and its file.
  using NativeFiles = std::vector<std::pair<std::string, std::string>>;
  auto classifierNatives = [&](const std::string& name,
                               const NativeFiles& natives) -> Result<ordered_json> {
    const auto base = MavenPath(name);
    // Drops the four characters of ".jar" so that the classifier can go before the extension. This
    // relies on the name having no @extension of another length.
    const auto stem = base.substr(0, base.size() - 4);
    ordered_json classifiers = ordered_json::object();
    for (const auto& [classifier, file] : natives) {
      auto archive = nativesJar(name, file);
      if (!archive) return Fail(archive.error());
      const auto path = stem + "-" + classifier + ".jar";
      // Digest and size must be read here, before the archive is moved into the table below.
      classifiers[classifier] = {{"path", path},
                                 {"sha1", Sha1Hex(*archive)},
                                 {"size", archive->size()},
                                 {"url", libBase + path}};
      serveMeta("/libraries/" + path, std::move(*archive), "application/java-archive");
    }
    return classifiers;
  };
  // Serves a version profile under its digest, as the manifest's entry names it.
  struct ServedProfile {
    std::string path, sha1;
  };
  // Writes the dates and type into the caller's profile before the text is made, because the
  // digest covers them too. The digest is both part of the path and returned for the manifest
  // entry.
  auto serveProfile = [&](ordered_json& profile, const std::string& id, const char* released) {
    profile["releaseTime"] = released;
    profile["time"] = released;
    profile["type"] = "release";
    // Dumped once, so that the bytes served are exactly the bytes hashed.
    const auto text = profile.dump();
    ServedProfile served{"/v1/packages/" + Sha1Hex(text) + "/" + id + ".json", Sha1Hex(text)};
    serveMeta(served.path, text, "application/json");
    return served;
  };

  // --- libraries: plain, rule-gated natives per platform (1.20.1 style) ---
  const std::vector<Library> libraries = {
      {"com.mojang:logging:1.1.1", "", {}, {}},
      {"com.google.code.gson:gson:2.10", "", {}, {}},
      {"org.apache.logging.log4j:log4j-api:2.19.0", "", {}, {}},
      {"ca.weblite:java-objc-bridge:1.1", "", {"osx"}, {}},
      {"org.lwjgl:lwjgl:3.3.1", "", {}, {}},
      {"org.lwjgl:lwjgl:3.3.1:natives-linux", "linux/x64/org/lwjgl/liblwjgl.so", {"linux"}, {}},
      {"org.lwjgl:lwjgl:3.3.1:natives-macos", "macos/x64/org/lwjgl/liblwjgl.dylib", {"osx"}, {}},
      {"org.lwjgl:lwjgl:3.3.1:natives-windows", "windows/x64/org/lwjgl/lwjgl.dll", {"windows"}, {}},
      {"org.lwjgl:lwjgl:3.3.1:natives-windows-x86",
       "windows/x86/org/lwjgl/lwjgl32.dll",
       {"windows"},
       {}},
      {"org.lwjgl:lwjgl-glfw:3.3.1", "", {}, {}},
      {"org.lwjgl:lwjgl-glfw:3.3.1:natives-linux",
       "linux/x64/org/lwjgl/glfw/libglfw.so",
       {"linux"},
       {}},
      {"org.lwjgl:lwjgl-glfw:3.3.1:natives-macos",
       "macos/x64/org/lwjgl/glfw/libglfw.dylib",
       {"osx"},
       {}},
      {"org.lwjgl:lwjgl-glfw:3.3.1:natives-windows",
       "windows/x64/org/lwjgl/glfw/glfw.dll",
       {"windows"},
       {}},
      {"net.java.jinput:jinput:2.0.5", "", {""}, {"osx"}},
  };
  ordered_json libs = ordered_json::array();
  for (const auto& lib : libraries) {
    auto jar = lib.nativeFile.empty() ? PlainJar(lib.name) : nativesJar(lib.name, lib.nativeFile);
    if (!jar) return Fail(jar.error());
    const auto path = MavenPath(lib.name);
    ordered_json entry;
    // Has to come before the jar is moved into the table at the end of this loop.
    entry["downloads"]["artifact"] = {
        {"path", path}, {"sha1", Sha1Hex(*jar)}, {"size", jar->size()}, {"url", libBase + path}};
    entry["name"] = lib.name;
    // Libraries without any restriction get no "rules" key rather than an empty list.
    if (!lib.ruleOs.empty() || !lib.disallowOs.empty()) {
      ordered_json rules = ordered_json::array();
      // An empty name makes an allow rule without an "os" part, which holds on any system. The
      // jinput row uses this to allow every system first and then disallow osx, so the allows must
      // be written before the disallows.
      for (const auto& os : lib.ruleOs) {
        ordered_json rule = {{"action", "allow"}};
        if (!os.empty()) rule["os"] = {{"name", os}};
        rules.push_back(rule);
      }
      for (const auto& os : lib.disallowOs)
        rules.push_back({{"action", "disallow"}, {"os", {{"name", os}}}});
      entry["rules"] = rules;
    }
    libs.push_back(entry);
    serveMeta("/libraries/" + path, std::move(*jar), "application/java-archive");
  }

  // --- one library with native archives by classifier (the older style) ---
  {
    // This entry has an ordinary jar as well as the classifier archives.
    const std::string name = "com.mojang:text2speech:1.10.3";
    const auto base = MavenPath(name);
    auto jar = PlainJar(name);
    if (!jar) return Fail(jar.error());
    ordered_json entry;
    entry["downloads"]["artifact"] = {
        {"path", base}, {"sha1", Sha1Hex(*jar)}, {"size", jar->size()}, {"url", libBase + base}};
    serveMeta("/libraries/" + base, std::move(*jar), "application/java-archive");
    auto classifiers = classifierNatives(name, {{"natives-linux", "libtext2speech.so"},
                                                {"natives-osx", "libtext2speech.dylib"},
                                                {"natives-windows", "text2speech64.dll"}});
    if (!classifiers) return Fail(classifiers.error());
    entry["downloads"]["classifiers"] = *classifiers;
    entry["extract"] = {{"exclude", {"META-INF/"}}};
    entry["name"] = name;
    // Maps a system's name to a key of the "classifiers" object above, so these strings must match
    // the ones passed to classifierNatives.
    entry["natives"] = {
        {"linux", "natives-linux"}, {"osx", "natives-osx"}, {"windows", "natives-windows"}};
    libs.push_back(entry);
  }

  // --- assets: a few hundred objects ---
  ordered_json objects = ordered_json::object();
  // Sums the asset bodies, for the "totalSize" of the profiles; the size of the index document
  // itself is recorded separately.
  std::int64_t totalSize = 0;
  // Objects are stored by content: the path is the first two digits of the hash, then the full
  // hash. Assets with equal bytes would share one stored file but keep their own names in the
  // index.
  auto addAsset = [&](const std::string& name, std::string body) {
    const auto hash = Sha1Hex(body);
    objects[name] = {{"hash", hash}, {"size", body.size()}};
    totalSize += static_cast<std::int64_t>(body.size());
    serveMeta("/assets/" + hash.substr(0, 2) + "/" + hash, std::move(body),
              "application/octet-stream");
  };
  addAsset("minecraft/lang/en_us.json", R"({"menu.singleplayer": "Singleplayer"})");
  addAsset("icons/icon_16x16.png", "demo icon 16\n");
  addAsset("icons/icon_32x32.png", "demo icon 32\n");
  for (int i = 0; i < 320; ++i) {
    // The number in the text makes each sound's hash different. The text is then doubled until it
    // reaches its target size, which varies with i: for i = 0 the line has 20 bytes and the target
    // is 64, so it grows to 40 and then 80.
    std::string body = fmt::format("orvane demo sound {}\n", i);
    while (body.size() < static_cast<std::size_t>(64 + (i * 37) % 2048)) body += body;
    addAsset(fmt::format("minecraft/sounds/demo/sound_{:03}.ogg", i), std::move(body));
  }
  // Counts names in the index: 320 sounds and the three assets before them, 323 in all.
  out.assetObjects = objects.size();
  ordered_json index = {{"objects", objects}};
  // The digest, the recorded size and the served body are all taken from this one string.
  const auto indexText = index.dump();
  const auto indexSha = Sha1Hex(indexText);
  const auto indexURL = in.metaBase + "/v1/packages/" + indexSha + "/" + kDemoAssetIndex + ".json";
  serveMeta("/v1/packages/" + indexSha + "/" + kDemoAssetIndex + ".json", indexText,
            "application/json");

  // --- the client jar ---
  const auto clientSha = Sha1Hex(in.clientJar);
  // The profile's client download spells out this path again, so the two must change together.
  serveMeta("/v1/objects/" + clientSha + "/client.jar", in.clientJar, "application/java-archive");

  // --- the logging configuration every profile names, as the published ones do ---
  const std::string logConfig =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Configuration status=\"WARN\">\n"
      "  <Appenders><Console name=\"SysOut\" target=\"SYSTEM_OUT\">"
      "<PatternLayout pattern=\"[%d{HH:mm:ss}] [%t/%level]: %msg{nolookups}%n\"/>"
      "</Console></Appenders>\n"
      "  <Loggers><Root level=\"info\"><AppenderRef ref=\"SysOut\"/></Root></Loggers>\n"
      "</Configuration>\n";
  const auto logConfigSha = Sha1Hex(logConfig);
  const std::string logConfigPath = "/v1/objects/" + logConfigSha + "/client-1.12.xml";
  // The "${path}" stays in the text as it is; a launcher puts in the place where it saved the
  // file.
  const ordered_json logging = {{"client",
                                 {{"argument", "-Dlog4j.configurationFile=${path}"},
                                  {"file",
                                   {{"id", "client-1.12.xml"},
                                    {"sha1", logConfigSha},
                                    {"size", logConfig.size()},
                                    {"url", in.metaBase + logConfigPath}}},
                                  {"type", "log4j2-xml"}}}};
  serveMeta(logConfigPath, logConfig, "application/xml");

  // --- the version profile, shaped like the published 1.20.1 one ---
  ordered_json game = ordered_json::array();
  // Options and their values are separate elements, so a value with spaces remains one argument
  // once its placeholder is filled in.
  for (const char* a : {"--username",    "${auth_player_name}",  "--version",   "${version_name}",
                        "--gameDir",     "${game_directory}",    "--assetsDir", "${assets_root}",
                        "--assetIndex",  "${assets_index_name}", "--uuid",      "${auth_uuid}",
                        "--accessToken", "${auth_access_token}", "--clientId",  "${clientid}",
                        "--xuid",        "${auth_xuid}",         "--userType",  "${user_type}",
                        "--versionType", "${version_type}"})
    game.push_back(a);
  // Conditional arguments are objects with rules instead of plain strings. Their "value" can be a
  // single string, as here, or a list, as in the next one, so a reader of the profile meets both
  // forms.
  game.push_back({{"rules", {{{"action", "allow"}, {"features", {{"is_demo_user", true}}}}}},
                  {"value", "--demo"}});
  game.push_back(
      {{"rules", {{{"action", "allow"}, {"features", {{"has_custom_resolution", true}}}}}},
       {"value", {"--width", "${resolution_width}", "--height", "${resolution_height}"}}});
  const std::pair<const char*, const char*> quickPlay[] = {
      {"has_quick_plays_support", "quickPlayPath"},
      {"is_quick_play_singleplayer", "quickPlaySingleplayer"},
      {"is_quick_play_multiplayer", "quickPlayMultiplayer"},
      {"is_quick_play_realms", "quickPlayRealms"}};
  // Builds the option and its placeholder from the same word: "quickPlayPath" gives
  // "--quickPlayPath" followed by "${quickPlayPath}".
  for (const auto& [feature, option] : quickPlay)
    game.push_back({{"rules", {{{"action", "allow"}, {"features", {{feature, true}}}}}},
                    {"value", {std::string("--") + option, std::string("${") + option + "}"}}});
  ordered_json jvm = ordered_json::array();
  jvm.push_back({{"rules", {{{"action", "allow"}, {"os", {{"name", "osx"}}}}}},
                 {"value", {"-XstartOnFirstThread"}}});
  // The adjacent literals join into one argument.
  jvm.push_back({{"rules", {{{"action", "allow"}, {"os", {{"name", "windows"}}}}}},
                 {"value",
                  "-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance_javaw.exe_minecraft.exe."
                  "heapdump"}});
  jvm.push_back(
      {{"rules", {{{"action", "allow"}, {"os", {{"arch", "x86"}}}}}}, {"value", "-Xss1M"}});
  // "-cp" has to stand directly before "${classpath}", since Java takes the next argument as the
  // class path.
  for (const char* a :
       {"-Djava.library.path=${natives_directory}", "-Djna.tmpdir=${natives_directory}",
        "-Dorg.lwjgl.system.SharedLibraryExtractPath=${natives_directory}",
        "-Dio.netty.native.workdir=${natives_directory}",
        "-Dminecraft.launcher.brand=${launcher_name}",
        "-Dminecraft.launcher.version=${launcher_version}", "-cp", "${classpath}"})
    jvm.push_back(a);

  ordered_json profile;
  profile["arguments"] = {{"game", game}, {"jvm", jvm}};
  profile["assetIndex"] = {{"id", kDemoAssetIndex},
                           {"sha1", indexSha},
                           {"size", indexText.size()},
                           {"totalSize", totalSize},
                           {"url", indexURL}};
  profile["assets"] = kDemoAssetIndex;
  profile["complianceLevel"] = 1;
  profile["downloads"] = {{"client",
                           {{"sha1", clientSha},
                            {"size", in.clientJar.size()},
                            {"url", in.metaBase + "/v1/objects/" + clientSha + "/client.jar"}}}};
  profile["id"] = kDemoGameVersion;
  profile["javaVersion"] = {{"component", "java-runtime-gamma"}, {"majorVersion", 17}};
  profile["libraries"] = libs;
  profile["logging"] = logging;
  profile["mainClass"] = "net.minecraft.client.main.Main";
  profile["minimumLauncherVersion"] = 21;
  // The same game again as a version on Java 21.
  ordered_json java21 = profile;
  // The copy was taken before serveProfile adds dates, and shares the libraries, assets and client
  // jar. Its own id, Java version and dates give it a different digest, and so a different path.
  java21["id"] = kDemoJava21GameVersion;
  java21["javaVersion"] = {{"component", "java-runtime-delta"}, {"majorVersion", 21}};
  const auto served = serveProfile(profile, kDemoGameVersion, "2023-06-12T13:25:51+00:00");
  const auto servedJava21 =
      serveProfile(java21, kDemoJava21GameVersion, "2024-08-08T12:24:45+00:00");

  // --- the older profile form: "minecraftArguments" and no "arguments", the
  // same libraries plus 1.8-style natives spelt with "${arch}" ---
  ordered_json legacyLibs = libs;
  {
    // Unlike text2speech, this library has no main artifact, only classifier archives. A launcher
    // replaces "${arch}" with 32 or 64, so "natives-linux-${arch}" becomes "natives-linux-64",
    // which must be a key in this list; osx has a single archive and no placeholder.
    const std::string name = "tv.twitch:twitch-platform:6.5";
    // The 32 and 64 variants of a system are made from the same name and file, and differ only in
    // the path they are served under.
    auto classifiers = classifierNatives(name, {{"natives-linux-32", "libtwitch.so"},
                                                {"natives-linux-64", "libtwitch.so"},
                                                {"natives-windows-32", "twitch.dll"},
                                                {"natives-windows-64", "twitch.dll"},
                                                {"natives-osx", "libtwitch.dylib"}});
    if (!classifiers) return Fail(classifiers.error());
    legacyLibs.push_back({{"downloads", {{"classifiers", *classifiers}}},
                          {"extract", {{"exclude", {"META-INF/"}}}},
                          {"name", name},
                          {"natives",
                           {{"linux", "natives-linux-${arch}"},
                            {"osx", "natives-osx"},
                            {"windows", "natives-windows-${arch}"}}}});
  }
  const std::string legacyIndex = "1.12";
  // The same index text is served under a second file name. Its digest is unchanged, so both
  // generations of profile share one set of asset objects.
  serveMeta("/v1/packages/" + indexSha + "/" + legacyIndex + ".json", indexText,
            "application/json");
  ordered_json legacy;
  legacy["assetIndex"] = {
      {"id", legacyIndex},
      {"sha1", indexSha},
      {"size", indexText.size()},
      {"totalSize", totalSize},
      {"url", in.metaBase + "/v1/packages/" + indexSha + "/" + legacyIndex + ".json"}};
  legacy["assets"] = legacyIndex;
  // Reuses the client jar entry of the newer profile, so nothing more needs to be served for it.
  legacy["downloads"] = profile["downloads"];
  legacy["id"] = kDemoLegacyVersion;
  legacy["libraries"] = legacyLibs;
  legacy["logging"] = logging;
  legacy["mainClass"] = "net.minecraft.client.main.Main";
  // One string with spaces between the arguments takes the place of the "game" list, and this form
  // has no counterpart to the "jvm" list.
  legacy["minecraftArguments"] =
      "--username ${auth_player_name} --version ${version_name} --gameDir ${game_directory} "
      "--assetsDir ${assets_root} --assetIndex ${assets_index_name} --uuid ${auth_uuid} "
      "--accessToken ${auth_access_token} --userType ${user_type} --versionType ${version_type}";
  legacy["minimumLauncherVersion"] = 18;
  const auto servedLegacy = serveProfile(legacy, kDemoLegacyVersion, "2017-09-18T08:39:46+00:00");

  ordered_json manifest;
  // The list below holds releases only, so the latest snapshot points at a release too.
  manifest["latest"] = {{"release", kDemoGameVersion}, {"snapshot", kDemoGameVersion}};
  // The dates are passed in again here and must equal those given to serveProfile, or the manifest
  // and the profile would disagree. The digest is that of the profile text just served.
  const auto entry = [&](const char* id, const ServedProfile& served, const char* released,
                         int complianceLevel) {
    return ordered_json{{"id", id},
                        {"type", "release"},
                        {"url", in.metaBase + served.path},
                        {"time", released},
                        {"releaseTime", released},
                        {"sha1", served.sha1},
                        {"complianceLevel", complianceLevel}};
  };
  manifest["versions"] = {
      entry(kDemoJava21GameVersion, servedJava21, "2024-08-08T12:24:45+00:00", 1),
      entry(kDemoGameVersion, served, "2023-06-12T13:25:51+00:00", 1),
      entry(kDemoLegacyVersion, servedLegacy, "2017-09-18T08:39:46+00:00", 0)};
  serveMeta("/mc/game/version_manifest.json", manifest.dump(), "application/json");

  // --- Fabric: the loader profile and its Maven repository ---
  const std::string id =
      std::string("fabric-loader-") + kDemoLoaderVersion + "-" + kDemoGameVersion;
  ordered_json fabricLibs = ordered_json::array();
  // Kept in a variable because the loop compares against it to tell the supplied loader jar from
  // the libraries made on the spot.
  const std::string loaderName = std::string("net.fabricmc:fabric-loader:") + kDemoLoaderVersion;
  for (const std::string name :
       {std::string("net.fabricmc:sponge-mixin:0.13.3+mixin.0.8.5"),
        std::string("org.ow2.asm:asm:9.6"),
        std::string("net.fabricmc:intermediary:") + kDemoGameVersion, loaderName}) {
    std::string jar;
    if (name == loaderName) {
      jar = in.loaderJar;
    } else {
      auto made = PlainJar(name);
      if (!made) return Fail(made.error());
      jar = std::move(*made);
    }
    // As the Fabric host does today, libraries carry their digest and size;
    // asm keeps the older form with the name and repository only.
    ordered_json entry = {{"name", name}, {"url", mavenBase}};
    // Must run before the jar is moved into the table below, as digest and size are read from it.
    if (name != "org.ow2.asm:asm:9.6") {
      entry["sha1"] = Sha1Hex(jar);
      entry["size"] = jar.size();
    }
    fabricLibs.push_back(entry);
    // The entry's "url" is only the repository base, so the key has to be what a client gets by
    // adding the Maven path to it: asm ends up at "/maven/org/ow2/asm/asm/9.6/asm-9.6.jar".
    out.fabric["/maven/" + MavenPath(name)] =
        ServedFile{std::move(jar), "application/java-archive"};
  }
  ordered_json fabricProfile;
  fabricProfile["id"] = id;
  // Names the game profile this one builds on, which is why no assets, client jar or Java version
  // appear here.
  fabricProfile["inheritsFrom"] = kDemoGameVersion;
  fabricProfile["releaseTime"] = "2024-05-03T11:47:02+0000";
  fabricProfile["time"] = "2024-05-03T11:47:02+0000";
  fabricProfile["type"] = "release";
  fabricProfile["mainClass"] = "net.fabricmc.loader.impl.launch.knot.KnotClient";
  // The spaces around the class name belong to the value, so this must be handed to Java as one
  // argument and not split.
  fabricProfile["arguments"] = {{"game", ordered_json::array()},
                                {"jvm", {"-DFabricMcEmu= net.minecraft.client.main.Main "}}};
  fabricProfile["libraries"] = fabricLibs;
  out.fabric[std::string("/v2/versions/loader/") + kDemoGameVersion + "/" + kDemoLoaderVersion +
             "/profile/json"] = ServedFile{fabricProfile.dump(), "application/json"};

  // Forge is optional, and a null pointer leaves its repositories out. It has to be added before
  // the loop below so that its artifacts get digest files as well.
  if (in.forgeStandin != nullptr) {
    if (auto added = AddForgeRepositories(in.fabricBase, *in.forgeStandin, out.fabric); !added)
      return Fail(added.error());
  }

  // As Maven repositories do, each artifact's SHA-1 beside it.
  for (auto* table : {&out.meta, &out.fabric}) {
    // Collected in a table of its own, since adding to the one being walked could make the loop
    // meet its own entries and write digests of digests.
    FileTable digests;
    for (const auto& [path, file] : *table) {
      // Picks repository paths only; assets, profiles and the manifest get no side file.
      if (path.starts_with("/libraries/") || path.starts_with("/maven/") ||
          path.starts_with(kForgeMavenPath) || path.starts_with(kNeoForgeMavenPath))
        digests[path + ".sha1"] = ServedFile{Sha1Hex(file.body), "text/plain"};
    }
    // Moves the new entries over; a path already present in the table would keep its body.
    table->merge(digests);
  }
  return out;
}

}  // namespace orvane::devworld
