/*
 * Runs ResolveMcVersion, and once FetchVersionManifest, against a local file server and a scoped
 * cache folder. The fixture points the manifest, library and asset bases at that server;
 * serveProfile publishes a profile together with the grown manifest, so it has to run before the
 * resolve that wants it. Tests then compare the returned MinecraftVersion, the files left in the
 * game root and the server's hit counts, which show whether something came from the disk or over
 * HTTP. Failures are checked through the text of the error message, which grows a prefix at each
 * layer.
 */
#include "game/meta/vanilla.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "file_server.hpp"
#include "game/meta/minecraft_version.hpp"
#include "game_root.hpp"
#include "support/temp_dir.hpp"

namespace orvane::meta {
namespace {

namespace fs = std::filesystem;
using orvane::test::ReadFile;
using orvane::test::WriteFile;
using Strings = std::vector<std::string>;

// Compared byte for byte with launcher_profiles.json, so spacing and key order count, and the
// clientToken has to be the same on each run.
constexpr std::string_view kProfiles =
    R"json({"selectedProfile": "(Default)","profiles": {"(Default)": {"root": "(Default)"}},"clientToken": "3f1c6a2e-9b7d-4e05-a1c3-5d2b7f9e0c14"})json";

std::string fixture(const std::string& rel) {
  return ReadFile(std::string(ORVANE_FIXTURES_DIR) + "/" + rel);
}

// EVP_Digest needs a buffer of EVP_MAX_MD_SIZE; SHA-1 fills 20 bytes of it, and d.size() bytes are
// copied into the digest type. The text form ends up in profile addresses and in assetIndex.sha1.
std::string sha1Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
  net::Sha1Digest d{};
  std::copy(digest, digest + d.size(), d.begin());
  return HashSha1::FromDigest(d).Text();
}

// GoogleTest builds a new fixture for each test, so the cache folder, the hit counts and the
// manifest do not carry over from one test to the next.
class VanillaTest : public ::testing::Test {
 protected:
  test::ScopedCacheDir cache;
  test::FileServer server;
  // Held in memory and extended by the tests. The server sees a change when serveProfile next puts
  // the dumped text.
  nlohmann::json manifest = {{"latest", {{"release", "1.20.1"}}},
                             {"versions", nlohmann::json::array()}};

  // Returns a fresh object on each call, so a test can change one field, such as traits or
  // manifestBase, and pass its copy to ResolveMcVersion directly.
  MetaSettings settings() {
    MetaSettings s;
    s.appFolder = cache.AppFolder();
    s.manifestBase = server.Base();
    s.librariesBase = server.Base() + "/libraries/";
    s.assetsBase = server.Base() + "/assets/";
    return s;
  }

  // Serves `body` as the profile of `id` at an address that carries its SHA-1
  // (or `sha` when given) and lists it in the manifest.
  std::string serveProfile(const std::string& id, const std::string& body, std::string sha = "") {
    // By default the address matches the body, so the download passes its checksum. A caller that
    // passes its own sha decides whether it fits: the published one for 1.12.2, a wrong one for
    // "mismatch".
    if (sha.empty()) sha = sha1Hex(body);
    const auto path = "/v1/packages/" + sha + "/" + id + ".json";
    server.Put(path, body);
    // nlohmann::json turns a braced list of pairs that start with a string into an object, so this
    // appends one version entry.
    manifest["versions"].push_back(
        {{"id", id}, {"type", "release"}, {"url", server.Base() + path}});
    // Puts the whole manifest again, which also publishes entries a test pushed into it by hand
    // beforehand.
    server.Put("/mc/game/version_manifest.json", manifest.dump());
    return path;
  }

  // A profile shaped like 1.20.1 whose asset index lives on the test server.
  nlohmann::json localProfile(const std::string& id) {
    auto profile = nlohmann::json::parse(fixture("versions/1.20.1.json"));
    // The same string is hashed and served, so sha1 and content agree. It lists one object, which
    // is the asset count ProfileShapedLike1201 expects.
    const std::string index =
        R"({"objects":{"a/b.ogg":{"hash":"0a1b5ff04807c356f1beed0b86ccf659b44b9983","size":3}}})";
    const auto sha = sha1Hex(index);
    server.Put("/indexes/" + sha + "/5.json", index);
    profile["assetIndex"]["sha1"] = sha;
    profile["assetIndex"]["url"] = server.Base() + "/indexes/" + sha + "/5.json";
    profile["id"] = id;
    return profile;
  }

  Result<std::shared_ptr<const MinecraftVersion>> resolve(
      const std::string& version, loader::LoaderKind kind = loader::LoaderKind::Vanilla) {
    return ResolveMcVersion(Context::Background(), kind, version, settings());
  }
};

TEST_F(VanillaTest, RealLegacyProfileWithCachedAssetIndex) {
  // The fixture has to stay byte-exact: its content is checked against this published SHA-1, and
  // even a changed line ending would make the download fail.
  serveProfile("1.12.2", fixture("versions/1.12.2.json"),
               "832d95b9f40699d4961394dcf6cf549e65f15dc5");
  const auto root = cache.GameRoot();
  // The asset index is already in place with its published SHA-1: no request.
  fs::create_directories(root + "/assets/indexes");
  // This profile is served unchanged, so its asset index address is not redirected to the test
  // server as in localProfile. The file therefore has to be in place before resolve.
  WriteFile(root + "/assets/indexes/1.12.json", fixture("assets/indexes/1.12.json"));

  auto v = resolve("1.12.2");
  ASSERT_TRUE(v) << v.error().Message();
  const auto& mc = **v;
  // Compared as paths and not as strings, so a doubled separator makes no difference.
  EXPECT_EQ(std::filesystem::path(mc.RootDir()), std::filesystem::path(root));
  EXPECT_EQ(ReadFile(root + "/launcher_profiles.json"), kProfiles);
  EXPECT_EQ(ReadFile(root + "/versions/1.12.2/1.12.2.json"), fixture("versions/1.12.2.json"));
  EXPECT_EQ(std::filesystem::path(mc.ClientJAR()),
            std::filesystem::path(root + "/versions/1.12.2/1.12.2.jar"));
  EXPECT_EQ(std::filesystem::path(mc.NativesDir()),
            std::filesystem::path(root + "/versions/1.12.2/natives"));
  EXPECT_EQ(std::filesystem::path(mc.AssetsDir()), std::filesystem::path(root + "/assets"));
  EXPECT_EQ(std::filesystem::path(mc.LibrariesDir()), std::filesystem::path(root + "/libraries"));
  EXPECT_EQ(mc.VersionName(), "brindmoor");
  EXPECT_EQ(mc.AssetIndex(), "1.12");
  EXPECT_EQ(mc.MainClass(), "net.minecraft.client.main.Main");
  EXPECT_EQ(mc.ListLibraries().size(), 39u);
  EXPECT_EQ(mc.ArgumentsGame({}).size(), 18u) << "from minecraftArguments";
  EXPECT_EQ(mc.ArgumentsJVM().back(), "${classpath}");
  ASSERT_EQ(mc.ListAssets().Objects.size(), 1305u);
  const auto& icon = mc.ListAssets().Objects.at("icons/icon_16x16.png");
  // Built from assetsBase, the first two hex digits of the hash as a folder, then the full hash:
  // 5f/5ff04807...
  EXPECT_EQ(icon.FileURL(), server.Base() + "/assets/5f/5ff04807c356f1beed0b86ccf659b44b9983e3fa");
  auto jars = mc.ListJARs();
  ASSERT_EQ(jars.size(), 1u);
  // ListJARs gives a path relative to the game root, while ClientJAR above is a full one.
  EXPECT_EQ(std::filesystem::path(jars[0]->FilePath()),
            std::filesystem::path("versions/1.12.2/1.12.2.jar"));
  // The address is the profile's own; the bases in the settings do not replace it.
  EXPECT_EQ(jars[0]->FileURL(),
            "https://piston-data.mojang.com/v1/objects/0f275bc1547d01fa5f56ba34bdc87d981ee12daf/"
            "client.jar");

  // Again: the manifest is fetched anew, the profile comes from the disk.
  auto again = resolve("1.12.2");
  ASSERT_TRUE(again) << again.error().Message();
  // Hits add up over the whole test: two resolves make two manifest requests, but the profile was
  // requested by the first one alone.
  EXPECT_EQ(server.Hits("/mc/game/version_manifest.json"), 2);
  EXPECT_EQ(server.Hits("/v1/packages/832d95b9f40699d4961394dcf6cf549e65f15dc5/1.12.2.json"), 1);

  // A profile that no longer matches its SHA-1 is fetched again.
  WriteFile(root + "/versions/1.12.2/1.12.2.json", "{}");
  ASSERT_TRUE(resolve("1.12.2"));
  EXPECT_EQ(server.Hits("/v1/packages/832d95b9f40699d4961394dcf6cf549e65f15dc5/1.12.2.json"), 2);
  EXPECT_EQ(ReadFile(root + "/versions/1.12.2/1.12.2.json"), fixture("versions/1.12.2.json"));
}

TEST_F(VanillaTest, ProfileShapedLike1201) {
  serveProfile("1.20.1", localProfile("1.20.1").dump());
  auto v = resolve("1.20.1");
  ASSERT_TRUE(v) << v.error().Message();
  EXPECT_EQ((*v)->ListAssets().Objects.size(), 1u);
  EXPECT_TRUE(fs::exists(cache.GameRoot() + "/assets/indexes/5.json"));
  EXPECT_EQ((*v)->ArgumentsGame({}).size(), 22u);
  EXPECT_EQ((*v)->ArgumentsJVM().back(), "${classpath}") << "Linux: no rule-gated argument";

  auto s = settings();
  // The platform comes from the settings and not from the host, so the Windows rules can be
  // checked elsewhere. There a rule-gated argument follows "${classpath}" and becomes the last
  // one.
  s.traits = platform::PlatformTraits::Windows();
  auto onWindows =
      ResolveMcVersion(Context::Background(), loader::LoaderKind::Vanilla, "1.20.1", s);
  ASSERT_TRUE(onWindows) << onWindows.error().Message();
  EXPECT_EQ(
      (*onWindows)->ArgumentsJVM().back(),
      "-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance_javaw.exe_minecraft.exe.heapdump");
}

TEST_F(VanillaTest, VersionMatchIsExact) {
  serveProfile("1.20.1", localProfile("1.20.1").dump());
  // "1.20" is a prefix of the listed "1.20.1"; a prefix match would wrongly find it.
  auto v = resolve("1.20");
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().Message(), "can't get meta: download meta json err: version doesn't exist");
  // The version error sits two causes below the outermost one. Both links are asserted first,
  // since following a null cause would crash the test.
  ASSERT_NE(v.error().Cause(), nullptr);
  ASSERT_NE(v.error().Cause()->Cause(), nullptr);
  EXPECT_EQ(v.error().Cause()->Cause()->Message(), ErrVersionDoesNotExist().Message());
}

TEST_F(VanillaTest, AnUnknownKindIsRefusedAfterTheProfileFileIsMade) {
  auto v = resolve("1.20.1", static_cast<loader::LoaderKind>(7));
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().Message(), "unknown launcher kind: 7");
  EXPECT_EQ(ReadFile(cache.GameRoot() + "/launcher_profiles.json"), kProfiles);
  // The kind is refused before the manifest is requested, which is why this test serves nothing.
  EXPECT_EQ(server.TotalHits(), 0);
}

TEST_F(VanillaTest, ExistingLauncherProfilesIsLeftAlone) {
  fs::create_directories(cache.GameRoot());
  WriteFile(cache.GameRoot() + "/launcher_profiles.json", "not json {");
  // The unknown kind ends the call right after the step that handles this file, so no server
  // content is needed. Text that is not JSON shows that the file is neither parsed nor replaced.
  ASSERT_FALSE(resolve("1.20.1", static_cast<loader::LoaderKind>(7)));
  EXPECT_EQ(ReadFile(cache.GameRoot() + "/launcher_profiles.json"), "not json {");
}

TEST_F(VanillaTest, FileWhereTheRootBelongs) {
  // A regular file takes the place of a folder, so the directories of the game root cannot be
  // created.
  WriteFile(cache.App(), "a file");
  auto v = resolve("1.20.1");
  ASSERT_FALSE(v);
  EXPECT_TRUE(v.error().Message().starts_with("unable to create minecraft dir: "))
      << v.error().Message();
}

TEST_F(VanillaTest, ManifestUnreachable) {
  auto s = settings();
  s.manifestBase = "http://127.0.0.1:1";
  // One short pause replaces the default ones, which would hold this test up for more than seven
  // seconds.
  s.manifestRetryPauses = {std::chrono::milliseconds(1)};
  auto v = ResolveMcVersion(Context::Background(), loader::LoaderKind::Vanilla, "1.20.1", s);
  ASSERT_FALSE(v);
  EXPECT_TRUE(v.error().Message().starts_with("can't get meta: unable to get mojang versions: "))
      << v.error().Message();
}

TEST_F(VanillaTest, AnUnreachableManifestHostIsAskedAgainAfterGrowingPauses) {
  auto s = settings();
  s.manifestBase = "http://127.0.0.1:1";
  const auto start = std::chrono::steady_clock::now();
  // Called directly, so the message lacks the "can't get meta: " prefix that ResolveMcVersion puts
  // in front. The default pauses stay in force, which makes this test slow on purpose.
  auto v = FetchVersionManifest(Context::Background(), s);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(v);
  EXPECT_TRUE(v.error().Message().starts_with("unable to get mojang versions: 5 attempts failed: "))
      << v.error().Message();
  // Only a lower bound is checked, as a busy machine can add time but not take it away.
  EXPECT_GE(took, std::chrono::milliseconds(7750)) << "no burst of tries within a second";
}

TEST_F(VanillaTest, AssetIndexWithoutUsableSha1GivesNoAssets) {
  auto profile = localProfile("1.20.1");
  profile["assetIndex"]["sha1"] = "not-a-sha1";
  // Served after the edit, so the profile's own checksum fits and only the asset index hash is
  // unusable.
  serveProfile("1.20.1", profile.dump());
  auto v = resolve("1.20.1");
  ASSERT_TRUE(v) << v.error().Message();
  EXPECT_TRUE((*v)->ListAssets().Objects.empty());
  // Cutting off the server base leaves the path, such as /indexes/<sha>/5.json. The index could be
  // fetched there, so zero hits means it was not asked for.
  EXPECT_EQ(
      server.Hits(profile["assetIndex"]["url"].get<std::string>().substr(server.Base().size())), 0);
}

TEST_F(VanillaTest, ClientJarNamesTheRequestedVersionListJarsTheProfileId) {
  // The manifest lists "1.20.1" while the profile body calls itself "1.20.1-custom", which tells
  // the two sources of a name apart.
  serveProfile("1.20.1", localProfile("1.20.1-custom").dump());
  auto v = resolve("1.20.1");
  ASSERT_TRUE(v) << v.error().Message();
  EXPECT_EQ(std::filesystem::path((*v)->ClientJAR()),
            std::filesystem::path(cache.GameRoot() + "/versions/1.20.1/1.20.1.jar"));
  EXPECT_EQ(std::filesystem::path((*v)->ListJARs()[0]->FilePath()),
            std::filesystem::path("versions/1.20.1-custom/1.20.1-custom.jar"));
}

TEST_F(VanillaTest, ProfileFailures) {
  // The address carries no SHA-1.
  manifest["versions"].push_back({{"id", "nosha"}, {"url", server.Base() + "/x/nosha.json"}});
  // The content does not match the SHA-1 in its address.
  serveProfile("mismatch", "{}", "715ccf3330885e75b205124f09f8712542cbe7e0");
  // A library path that climbs out of the libraries folder.
  auto unsafe = localProfile("unsafe");
  unsafe["libraries"][1]["downloads"]["artifact"]["path"] = "../../../.profile";
  // The checksum is taken after the path was changed, so the profile downloads fine and the
  // refusal is due to the path. One such library fails the whole resolve.
  serveProfile("unsafe", unsafe.dump());

  auto noSha = resolve("nosha");
  ASSERT_FALSE(noSha);
  EXPECT_TRUE(noSha.error().Message().starts_with(
      "can't get meta: download meta json err: unable to conver sha1: "))
      << noSha.error().Message();

  auto mismatch = resolve("mismatch");
  ASSERT_FALSE(mismatch);
  EXPECT_TRUE(mismatch.error().Message().starts_with(
      "can't get meta: download meta json err: downloading vanila meta json faild: "))
      << mismatch.error().Message();

  auto refused = resolve("unsafe");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Message(),
            "can't get meta: unsafe library path in version profile: \"../../../.profile\"");
}

TEST_F(VanillaTest, AnAssetIndexIsNeverWrittenThroughALinkInTheGameRoot) {
  serveProfile("1.20.1", localProfile("1.20.1").dump());
  const fs::path root = cache.GameRoot();
  // A real, writable folder: a write that followed the link would succeed and leave a file here,
  // which the last check would notice.
  const fs::path outside = cache.Path() / "outside";
  fs::create_directories(root);
  fs::create_directories(outside);
  // As a hostile runtime manifest could have left it.
  fs::create_directory_symlink(outside, root / "assets");
  auto v = resolve("1.20.1");
  ASSERT_FALSE(v);
  EXPECT_NE(v.error().Message().find("is a link"), std::string::npos) << v.error().Message();
  EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(VanillaTest, AssetIndexUnobtainable) {
  auto profile = localProfile("1.20.1");
  // Nothing is put at this address, while the sha1 stays usable. Failing to get such an index is
  // an error, unlike the unusable hash above, which gives an empty list.
  profile["assetIndex"]["url"] = server.Base() + "/gone/5.json";
  serveProfile("1.20.1", profile.dump());
  auto v = resolve("1.20.1");
  ASSERT_FALSE(v);
  EXPECT_TRUE(v.error().Message().starts_with("can't get meta: unable to get assets list: "))
      << v.error().Message();
}

}  // namespace
}  // namespace orvane::meta
