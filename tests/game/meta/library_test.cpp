/*
 * Checks how library entries, checksums, asset lists and whole version profiles are read from JSON
 * and turned into paths, addresses and per-platform choices. Most tests write a small JSON text
 * inline, decode it and run one step on the result, such as NativeAllows, fixArtifactURIs or
 * GetNatives. The platform is passed in as a PlatformTraits value, so the Windows and Linux
 * outcomes are both checked on whichever system runs the tests. The download base is a short dummy
 * like "B/", which makes it plain in an expected address whether the base or the profile's own
 * address was used.
 */
#include "game/meta/library.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "game/meta/assets.hpp"
#include "game/meta/hash_sha1.hpp"
#include "game/meta/profile_json.hpp"
#include "support/log_capture.hpp"
#include "util/json_read.hpp"

namespace orvane::meta {
namespace {

using platform::PlatformTraits;

// A text that does not decode is recorded as a failure and an empty library is returned, so the
// calling test runs on with a valid object. ASSERT_ macros cannot be used here, since they need a
// function returning void.
JSONVanillaLibrary parseLibrary(std::string_view text) {
  auto lib = json::Decode<JSONVanillaLibrary>(text);
  EXPECT_TRUE(lib.has_value()) << (lib ? "" : lib.error().Message());
  return lib.value_or(JSONVanillaLibrary{});
}

// Runs one digest through text, bytes and text again, then refuses three malformed texts, each
// broken in one way.
TEST(HashSha1, ConvertsBothLetterCasesAndRefusesOtherLengths) {
  const std::string lower = "715ccf3330885e75b205124f09f8712542cbe7e0";
  std::string upper = lower;
  for (auto& c : upper) c = static_cast<char>(std::toupper(c));
  auto a = convertSha1(lower);
  auto b = convertSha1(upper);
  // Both results are dereferenced below, so a refusal has to end the test here.
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  // The bytes follow the order of the text: the leading "71" becomes byte 0 and the closing "e0"
  // becomes byte 19.
  EXPECT_EQ((*a)[0], 0x71);
  EXPECT_EQ((*a)[19], 0xe0);
  // FromDigest writes lower-case letters, so the round trip is compared with the lower-case text
  // and not with upper.
  EXPECT_EQ(HashSha1::FromDigest(*a).Text(), lower);

  // 38 digits are 19 whole bytes of good hexadecimal, so the length is the one thing left to
  // refuse, and the message speaks of bytes.
  auto short38 = convertSha1(lower.substr(0, 38));
  ASSERT_FALSE(short38);
  EXPECT_EQ(short38.error().Message(), "wrong sha1, must be 20 bytes");
  EXPECT_FALSE(convertSha1(lower.substr(0, 39))) << "odd length";
  // Two characters are swapped for two others, so the length stays 40 and the refusal must come
  // from the letters.
  EXPECT_FALSE(convertSha1("zz" + lower.substr(2))) << "not hexadecimal";
}

// Raw has no way to return an error: a malformed text gives an all-zero digest, and the log line
// is the sign that something was wrong.
TEST(HashSha1, RawGivesZerosAndWarnsWithTheText) {
  test::LogCapture log;
  EXPECT_EQ(HashSha1("abc").Raw(), net::Sha1Digest{});
  EXPECT_TRUE(log.Contains("wrong SHA1 format: abc")) << log.All();
  EXPECT_EQ(HashSha1("").Raw(), net::Sha1Digest{});
  EXPECT_TRUE(log.Contains("wrong SHA1 format: ")) << "an empty sha1 warns as well";
}

// A library without rules is allowed everywhere. Once there is a rule list, some allow rule must
// match the platform and no disallow rule may match it.
TEST(Library, NativeAllowsRuleTable) {
  struct Case {
    const char* rules;  // JSON of the "rules" key, or nullptr for none
    bool windows;
    bool linux;
  };
  // The order of the rules does not matter: with a disallow for windows followed by a general
  // allow, Windows is still refused and Linux allowed. An empty list refuses both, as nothing in
  // it allows, and so does a lone disallow for osx. System names are compared with their case, so
  // "Windows" matches neither platform. Both platforms count as x86_64, which is why an allow for
  // x86 lets in neither.
  const Case cases[] = {
      {nullptr, true, true},
      {"null", true, true},
      {"[]", false, false},
      {R"([{"action":"allow"}])", true, true},
      {R"([{"action":"allow"},{"action":"disallow","os":{"name":"windows"}}])", false, true},
      {R"([{"action":"disallow","os":{"name":"windows"}},{"action":"allow"}])", false, true},
      {R"([{"action":"allow","os":{"name":"osx"}}])", false, false},
      {R"([{"action":"disallow","os":{"name":"osx"}}])", false, false},
      {R"([{"action":"allow","os":{"name":"linux"}}])", false, true},
      {R"([{"action":"allow","os":{"name":"Windows"}}])", false, false},
      {R"([{"action":"allow"},{"action":"disallow","os":{"name":"osx"}}])", true, true},
      {R"([{"action":"allow","os":{"arch":"x86"}}])", false, false},
      {R"([{"action":"allow"},{"action":"disallow","os":{"arch":"x86_64"}}])", false, false},
  };
  for (const auto& c : cases) {
    std::string text = R"({"name":"a:b:1")";
    // A nullptr leaves the key out altogether, while "null" writes an explicit null; the first two
    // rows show that both mean no rules.
    if (c.rules) text += std::string(R"(,"rules":)") + c.rules;
    text += "}";
    auto lib = parseLibrary(text);
    EXPECT_EQ(lib.NativeAllows(PlatformTraits::Windows()), c.windows) << text;
    EXPECT_EQ(lib.NativeAllows(PlatformTraits::Linux()), c.linux) << text;
  }
}

// A coordinate is group:artifact:version, with an optional fourth part and an optional
// "@extension" at the end. Path turns the dots of the group into folders and uses "jar" when no
// extension is given.
TEST(Library, ParseMavenName) {
  EXPECT_EQ(ParseMavenName("org.sample.lib:core:2.0.1"),
            (MavenName{"org.sample.lib", "core", "2.0.1", ""}));
  auto four = ParseMavenName("org.lwjgl:lwjgl:3.3.1:natives-linux");
  ASSERT_TRUE(four);
  EXPECT_EQ(four->Path(), "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar");
  // The installers' data names other files than jars.
  auto zip = ParseMavenName("de.oceanlabs.mcp:mcp_config:1.20.1-20230612.114412@zip");
  ASSERT_TRUE(zip);
  // Just the group is split at its dots. The version keeps its own dots and dash, both as a folder
  // and inside the file name.
  EXPECT_EQ(zip->Path(),
            "de/oceanlabs/mcp/mcp_config/1.20.1-20230612.114412/"
            "mcp_config-1.20.1-20230612.114412.zip");
  // With both extras the fourth part stays in the file name and the text after "@" replaces "jar".
  auto txt = ParseMavenName("de.oceanlabs.mcp:mcp_config:1.20.1:mappings@txt");
  ASSERT_TRUE(txt);
  EXPECT_EQ(txt->Path(), "de/oceanlabs/mcp/mcp_config/1.20.1/mcp_config-1.20.1-mappings.txt");
  // In turn: one part, two parts, an empty version part in the middle of the name, an empty fourth
  // part, five parts, no text, and an "@" with nothing after it.
  for (const char* bad : {"plain", "a:b", "a::1", "a:b:1:", "a:b:1:c:d", "", "a:b:1@"})
    EXPECT_FALSE(ParseMavenName(bad)) << bad;
}

// An entry that has just a name gets its path, address and local file from the coordinate. Fields
// the profile does give are kept, and the gaps alone are filled.
TEST(Library, FixArtifactURIsDerivesTheArtifactFromCoordinates) {
  auto fixed = parseLibrary(R"({"name":"org.sample.lib:core:2.0.1"})")
                   .fixArtifactURIs("B/", PlatformTraits::Linux());
  const auto& a = fixed.Downloads.Artifact;
  EXPECT_EQ(a.Path, "org/sample/lib/core/2.0.1/core-2.0.1.jar");
  // The base is put directly before the path, so it has to bring its own closing slash.
  EXPECT_EQ(a.FileURL(), "B/org/sample/lib/core/2.0.1/core-2.0.1.jar");
  // Compared as paths and not as texts, so that the kind of separator makes no difference on
  // Windows.
  EXPECT_EQ(std::filesystem::path(a.FilePath()),
            std::filesystem::path("libraries/org/sample/lib/core/2.0.1/core-2.0.1.jar"));
  EXPECT_EQ(a.FileSha1(), net::Sha1Digest{}) << "a derived artifact has no checksum";
  EXPECT_TRUE(fixed.Downloads.Classifiers.empty());

  // A sha1 the profile did give stays.
  auto withSha = parseLibrary(
      R"({"name":"g:a:1","downloads":{"artifact":{"sha1":"715ccf3330885e75b205124f09f8712542cbe7e0","size":5}}})");
  auto fixedSha = withSha.fixArtifactURIs("B/", PlatformTraits::Linux());
  EXPECT_EQ(fixedSha.Downloads.Artifact.Sha1, withSha.Downloads.Artifact.Sha1);
  // The size and sha1 came from the profile while the path was missing, so this entry is completed
  // and not replaced.
  EXPECT_EQ(fixedSha.Downloads.Artifact.Size, 5);
  EXPECT_EQ(fixedSha.Downloads.Artifact.Path, "g/a/1/a-1.jar");
}

// For a library with a "natives" table the step fills the classifiers, one for each system that
// has a name there, and leaves the plain artifact empty.
TEST(Library, FixArtifactURIsAddsNativeClassifiers) {
  auto lib = parseLibrary(
      R"({"name":"org.sample.lib:core:2.0.1","natives":{"windows":"natives-windows-${Arch}","linux":"natives-linux","osx":""}})");
  // The classifiers are made for both systems although Linux is passed in. The osx name is empty
  // and adds none, hence two.
  auto fixed = lib.fixArtifactURIs("B/", PlatformTraits::Linux());
  EXPECT_EQ(fixed.Downloads.Artifact, JSONVanillaArtifact{}) << "libraries with natives keep it";
  ASSERT_EQ(fixed.Downloads.Classifiers.size(), 2u);
  // The key holds the finished name, with "${Arch}" already replaced by 64, and GetNatives later
  // finds the entry under it.
  const auto& win = fixed.Downloads.Classifiers.at("natives-windows-64");
  EXPECT_EQ(win.Path, "org/sample/lib/core/2.0.1/core-2.0.1-natives-windows-64.jar");
  EXPECT_EQ(win.URL, "B/org/sample/lib/core/2.0.1/core-2.0.1-natives-windows-64.jar");
  EXPECT_EQ(win.Size, 0);
  EXPECT_EQ(win.Sha1.Text(), "");

  auto onWindows = fixed.GetNatives(PlatformTraits::Windows());
  ASSERT_TRUE(onWindows);
  EXPECT_EQ(*onWindows, win);
  auto onLinux = fixed.GetNatives(PlatformTraits::Linux());
  ASSERT_TRUE(onLinux);
  EXPECT_EQ(onLinux->Path, "org/sample/lib/core/2.0.1/core-2.0.1-natives-linux.jar");
  // fixArtifactURIs returns a changed copy, so lib itself still has no classifiers to pick from. A
  // caller has to go on with the returned value.
  EXPECT_FALSE(lib.GetNatives(PlatformTraits::Windows())) << "nothing before the fix";

  // Existing classifiers are kept as they are.
  auto given = parseLibrary(
      R"({"name":"g:a:1","natives":{"windows":"natives-windows"},"downloads":{"classifiers":{"natives-windows":{"path":"x.jar","url":"u"}}}})");
  EXPECT_EQ(given.fixArtifactURIs("B/", PlatformTraits::Linux()), given);
}

// An artifact with its path and address given comes back unchanged, and the foreign address is not
// moved to the base.
TEST(Library, FixArtifactURIsKeepsACompleteArtifact) {
  auto lib = parseLibrary(
      R"({"name":"g:a:1","downloads":{"artifact":{"path":"g/a/1/a-1.jar","url":"https://elsewhere/a.jar","sha1":"715ccf3330885e75b205124f09f8712542cbe7e0","size":9}},"rules":[]})");
  EXPECT_EQ(lib.fixArtifactURIs("B/", PlatformTraits::Linux()), lib);
  // The difference matters to NativeAllows: an empty list refuses every platform, while a missing
  // one allows them all. Dropping the list here would let the library in.
  EXPECT_TRUE(lib.fixArtifactURIs("B/", PlatformTraits::Linux()).Rules.has_value())
      << "an empty rule list stays a list";
}

// GetNatives takes the name for the platform from "natives", puts the architecture in place of the
// placeholder and looks the result up among the classifiers. A system without a name there gets
// nothing.
TEST(Library, GetNativesMatchesTheArchSpelling) {
  auto exact = parseLibrary(
      R"({"name":"g:a:1","natives":{"windows":"natives-windows"},"downloads":{"classifiers":{"natives-windows":{"path":"w.jar"}}}})");
  ASSERT_TRUE(exact.GetNatives(PlatformTraits::Windows()));
  EXPECT_EQ(exact.GetNatives(PlatformTraits::Windows())->Path, "w.jar");
  EXPECT_FALSE(exact.GetNatives(PlatformTraits::Linux())) << "no linux name";

  auto arch = parseLibrary(
      R"({"name":"g:a:1","natives":{"windows":"natives-${Arch}"},"downloads":{"classifiers":{"natives-${Arch}":{"path":"raw.jar"},"natives-64":{"path":"64.jar"}}}})");
  ASSERT_TRUE(arch.GetNatives(PlatformTraits::Windows()));
  // Both the raw and the filled-in key exist here, and the filled-in one wins.
  EXPECT_EQ(arch.GetNatives(PlatformTraits::Windows())->Path, "64.jar");

  // The 1.8 twitch natives write the placeholder in lower case.
  auto lower = parseLibrary(
      R"({"name":"tv.twitch:twitch-platform:6.5","natives":{"windows":"natives-windows-${arch}"},"downloads":{"classifiers":{"natives-windows-32":{"path":"32.jar"},"natives-windows-64":{"path":"64.jar"}}}})");
  ASSERT_TRUE(lower.GetNatives(PlatformTraits::Windows()));
  // Both widths are on offer, so this also shows that 64 is the one chosen.
  EXPECT_EQ(lower.GetNatives(PlatformTraits::Windows())->Path, "64.jar");
}

// Fabric libraries name their repository; those with a digest are fetched
// from it and checked, the others keep the configured repository, which
// publishes their digest (maven_digest_test).
TEST(Library, FabricLibrariesWithTheirOwnDigest) {
  const auto linux = PlatformTraits::Linux();
  // The repository address has no closing slash here, and the expected address shows that one is
  // put in before the path.
  auto checked =
      parseLibrary(
          R"({"name":"net.fabricmc:intermediary:1.21.1","url":"https://maven.fabricmc.net","sha1":"715ccf3330885e75b205124f09f8712542cbe7e0","size":123})")
          .fixArtifactURIs("B/", linux);
  const auto& a = checked.Downloads.Artifact;
  EXPECT_EQ(a.Path, "net/fabricmc/intermediary/1.21.1/intermediary-1.21.1.jar");
  EXPECT_EQ(a.URL,
            "https://maven.fabricmc.net/net/fabricmc/intermediary/1.21.1/intermediary-1.21.1.jar");
  // The sha1 and size stand beside the name in this form of entry and end up in the artifact,
  // where the download looks for them.
  EXPECT_EQ(a.Sha1.Text(), "715ccf3330885e75b205124f09f8712542cbe7e0");
  EXPECT_EQ(a.Size, 123);

  auto plain = parseLibrary(R"({"name":"org.ow2.asm:asm:9.6","url":"https://maven.fabricmc.net/"})")
                   .fixArtifactURIs("B/", linux);
  // This entry names a repository but no sha1, so its address is built on "B/" and its digest
  // stays zero for now.
  EXPECT_EQ(plain.Downloads.Artifact.URL, "B/org/ow2/asm/asm/9.6/asm-9.6.jar");
  EXPECT_EQ(plain.Downloads.Artifact.FileSha1(), net::Sha1Digest{});

  auto notWeb =
      parseLibrary(
          R"({"name":"g:a:1","url":"file:///etc/","sha1":"715ccf3330885e75b205124f09f8712542cbe7e0"})")
          .fixArtifactURIs("B/", linux);
  EXPECT_EQ(notWeb.Downloads.Artifact.URL, "B/g/a/1/a-1.jar") << "only http(s) repositories";

  auto classified =
      parseLibrary(
          R"({"name":"net.fabricmc:native:1.0:natives-linux","url":"https://m/","sha1":"715ccf3330885e75b205124f09f8712542cbe7e0","size":1})")
          .fixArtifactURIs("B/", linux);
  // The fourth part of the name goes into the file name here too, and the slash the repository
  // already ends with is not doubled.
  EXPECT_EQ(classified.Downloads.Artifact.URL,
            "https://m/net/fabricmc/native/1.0/native-1.0-natives-linux.jar");
}

// A library the launcher cannot locate is left out of the profile with a
// log line; the rest of the profile stays usable.
TEST(Library, FixLibrariesLeavesOutWhatItCannotLocate) {
  // The capture has to exist before FixLibraries runs, because the entries left out are reported
  // through the log alone.
  test::LogCapture log;
  auto libs = json::Decode<std::vector<JSONVanillaLibrary>>(R"([
    {"name":"g:a:1"},
    {"name":"org.lwjgl:lwjgl:3.3.1:natives-linux"},
    {"name":"not-a-coordinate"},
    {"name":"g:b:1:natives","downloads":{"artifact":{"path":"g/b.jar","url":"u"}}},
    {"name":"g:c:1:natives","url":"https://m/"}])");
  ASSERT_TRUE(libs) << libs.error().Message();
  auto fixed = FixLibraries(*libs, "B/", PlatformTraits::Linux());
  std::vector<std::string> names;
  for (const auto& l : fixed) names.push_back(l.Name);
  // The survivors keep their order. A name with a fourth part is not enough by itself, so the
  // lwjgl entry goes; g:b stays because it has a complete artifact and g:c because it names a
  // repository.
  EXPECT_EQ(names, (std::vector<std::string>{"g:a:1", "g:b:1:natives", "g:c:1:natives"}));
  EXPECT_TRUE(log.Contains(R"(library "org.lwjgl:lwjgl:3.3.1:natives-linux" gives no download)"))
      << log.All();
  EXPECT_TRUE(log.Contains(R"(library "not-a-coordinate" gives no download)"));
}

// Stored objects are filed by their hash and not by their name: the first two characters are the
// folder, and the whole hash is the file name.
TEST(Assets, ItemPathAndAddress) {
  auto list = json::Decode<AssetsList>(
      R"({"objects":{"a/b.png":{"hash":"0a1b5ff04807c356f1beed0b86ccf659b44b9983","size":781}}})");
  ASSERT_TRUE(list) << list.error().Message();
  // A copy, because storeBase is not part of the decoded JSON and is set on the item before its
  // address is asked for.
  auto item = list->Objects.at("a/b.png");
  item.storeBase = "http://store/";
  EXPECT_EQ(std::filesystem::path(item.FilePath()),
            std::filesystem::path("assets/objects/0a/0a1b5ff04807c356f1beed0b86ccf659b44b9983"));
  EXPECT_EQ(item.FileURL(), "http://store/0a/0a1b5ff04807c356f1beed0b86ccf659b44b9983");
  EXPECT_EQ(item.FileSize(), 781);
  // The first two characters of the hash, "0a", are the first byte of the checksum as well, so one
  // text serves as file name and as check.
  EXPECT_EQ(item.FileSha1()[0], 0x0a);
  EXPECT_FALSE(item.GetDownloader(Context::Background()));
}

// The hash becomes part of a path below assets/objects, so a text that is too short or has path
// separators in it is refused while decoding, before a path is built from it.
TEST(Assets, RefusesHashesThatNameNoObject) {
  for (const char* hash : {"", "a", "../../../../etc/passwd", "0a/../../x"}) {
    // In the fmt pattern a doubled brace stands for a single one, and the lone {} takes the hash.
    auto list =
        json::Decode<AssetsList>(fmt::format(R"({{"objects":{{"n":{{"hash":"{}"}}}}}})", hash));
    ASSERT_FALSE(list) << hash;
    EXPECT_NE(list.error().Message().find("names no stored object"), std::string::npos)
        << list.error().Message();
  }
  // Of several, the first by name is the one named.
  auto several = json::Decode<AssetsList>(
      R"({"objects":{"c":{"hash":"00"},"b":{"hash":"x"},"a":{"hash":"y"}}})");
  ASSERT_FALSE(several);
  // The text lists the objects as c, b, a, so naming "a" shows that the message does not depend on
  // their order in the JSON.
  EXPECT_NE(several.error().Message().find(R"(asset "a" has the hash "y")"), std::string::npos)
      << several.error().Message();
}

// The index file is stored under its id, so id "5" becomes 5.json. The two sizes are separate
// fields and must not be mixed up.
TEST(Assets, IndexRecord) {
  auto index = json::Decode<JSONVanillaAssetIndex>(
      R"({"id":"5","sha1":"9d58fdd2538c6877fb5c5c558ebc60ee0b6d0e84","size":411581,"totalSize":617718799,"url":"u"})");
  ASSERT_TRUE(index);
  EXPECT_EQ(std::filesystem::path(index->Path()), std::filesystem::path("assets/indexes/5.json"));
  EXPECT_EQ(index->Size, 411581);
  EXPECT_EQ(index->TotalSize, 617718799);
  EXPECT_EQ(index->Sha1.Raw(), *convertSha1("9d58fdd2538c6877fb5c5c558ebc60ee0b6d0e84"));
}

// A profile that breaks its shape fails as a whole, naming the way to the key;
// the same keys left out or null are fine.
TEST(Profile, WrongTypesNameTheirKey) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Keys in a message are quoted and list positions count from 0, so the second library is [1]. A
  // number such as 1e300 is whole but does not fit 64 bits, and 2.5 fits but is not whole; each
  // has its own message. The last row holds only nulls and has to decode.
  const Case cases[] = {
      {R"({"libraries":[{"name":"g:a:1"},{"name":5}]})",
       R"("libraries": [1]: "name": expected a text, got number)"},
      {R"({"assetIndex":{"size":1e300}})",
       R"("assetIndex": "size": 1e+300 is outside -9223372036854775808..9223372036854775807)"},
      {R"({"libraries":[{"downloads":{"artifact":{"size":1e300}}}]})",
       R"("libraries": [0]: "downloads": "artifact": "size": 1e+300 is outside -9223372036854775808..9223372036854775807)"},
      {R"({"libraries":[{"name":"g:a:1","size":-1e19}]})",
       R"("libraries": [0]: "size": -1e+19 is outside -9223372036854775808..9223372036854775807)"},
      {R"({"minimumLauncherVersion":2.5})",
       R"("minimumLauncherVersion": 2.5 is not a whole number)"},
      {R"({"downloads":{"client":"x"}})", R"("downloads": "client": jar entry is not an object)"},
      {R"({"libraries":[{"rules":[{"os":{"name":["linux"]}}]}]})",
       R"("libraries": [0]: "rules": [0]: "os": "name": expected a text, got array)"},
      {R"({"libraries":null,"assetIndex":null,"downloads":{"client":null},"id":null})", nullptr},
  };
  for (const Case& c : cases) {
    auto profile = json::Decode<JSONVanilla>(c.json);
    if (c.error == nullptr) {
      // The streamed text is evaluated only when the expectation fails, so error() is not read on
      // a good result.
      EXPECT_TRUE(profile) << c.json << ": " << profile.error().Message();
    } else {
      ASSERT_FALSE(profile) << c.json;
      // The whole message is compared, so a change to its wording or to the path in it has to be
      // made in the table too.
      EXPECT_EQ(profile.error().Message(), c.error);
    }
  }
}

}  // namespace
}  // namespace orvane::meta
