// Digests of libraries a profile names without one, from the ".sha1" file a
// Maven repository publishes beside each artifact, against a real HTTP
// server on 127.0.0.1.
#include "game/meta/maven_digest.hpp"

#include <gtest/gtest.h>

#include "file_server.hpp"
#include "util/json_read.hpp"

namespace orvane::meta {
namespace {

using platform::PlatformTraits;

constexpr const char* kSha1 = "715ccf3330885e75b205124f09f8712542cbe7e0";

// Each case overwrites the same path on the server and fetches again. The digest may be followed
// by white space and a file name, and its letters may be of either case.
TEST(PublishedDigest, OnlyASmallFileOfOneSha1IsTaken) {
  test::FileServer server;
  // 39 digits are refused, and so are 41 in one run, as no 40 of them are cut out. The last body
  // starts with a good digest but is over 2000 characters long, and is refused for its size.
  const struct {
    std::string body;
    bool taken;
  } cases[] = {
      {kSha1, true},
      {std::string(kSha1) + "\n", true},
      {std::string(kSha1) + "  unpublished-1.0.jar\n", true},
      {"715CCF3330885E75B205124F09F8712542CBE7E0", true},
      {"", false},
      {"715ccf3330885e75b205124f09f8712542cbe7e", false},
      {std::string(kSha1) + "0", false},
      {"zz5ccf3330885e75b205124f09f8712542cbe7e0", false},
      {"<html>not here</html>", false},
      {std::string(kSha1) + std::string(2000, ' '), false},
  };
  for (const auto& c : cases) {
    server.Put("/a.jar.sha1", c.body);
    auto sha1 = FetchPublishedSha1(Context::Background(), server.Base() + "/a.jar");
    EXPECT_EQ(sha1.has_value(), c.taken) << c.body.substr(0, 60);
    if (sha1) {
      // Compared as bytes, because one of the accepted bodies is in upper case.
      EXPECT_EQ(*convertSha1(sha1->Text()), *convertSha1(kSha1));
    } else {
      // A refusal is either a failed fetch or a body without a digest. Both messages name the full
      // address with ".sha1" added to that of the jar.
      EXPECT_TRUE(
          sha1.error().Message().starts_with("unable to get " + server.Base() + "/a.jar.sha1: ") ||
          sha1.error().Message() == server.Base() + "/a.jar.sha1 holds no SHA-1")
          << sha1.error().Message();
    }
  }
  auto missing = FetchPublishedSha1(Context::Background(), server.Base() + "/none.jar");
  ASSERT_FALSE(missing);
  // The server counts a request before it looks for the file, so tries answered with 404 are
  // included.
  EXPECT_EQ(server.Hits("/none.jar.sha1"), 3) << "a first try and two more";
}

// Only the files this system takes and the profile gives no digest for are
// asked for: a jar, the native archive for this system, nothing of a
// library the rules leave out.
TEST(PublishedDigest, FilledForTheFilesThisSystemTakes) {
  test::FileServer server;
  const std::string base = server.Base() + "/m/";
  auto libraries = json::Decode<std::vector<JSONVanillaLibrary>>(R"([
    {"name": "org.example:plain:1.0"},
    {"name": "org.example:given:1.0", "sha1": "0000000000000000000000000000000000000001"},
    {"name": "org.example:native:1.0", "natives": {"linux": "natives-linux", "windows": "natives-windows"}},
    {"name": "org.example:mac:1.0", "rules": [{"action": "allow", "os": {"name": "osx"}}]}
  ])");
  ASSERT_TRUE(libraries);
  const auto linux = PlatformTraits::Linux();
  // This has to come first: it works out the addresses that the digest requests are built from.
  auto fixed = FixLibraries(*libraries, base, linux);
  server.Put("/m/org/example/plain/1.0/plain-1.0.jar.sha1", kSha1);
  server.Put("/m/org/example/native/1.0/native-1.0-natives-linux.jar.sha1",
             "0000000000000000000000000000000000000002\n");

  // Fills the list in place. The published text for the native archive ends in a line break, which
  // must not reach the stored digest.
  ASSERT_TRUE(FillPublishedDigests(Context::Background(), fixed, RuleEnvironment(linux)));
  EXPECT_EQ(fixed[0].Downloads.Artifact.Sha1.Text(), kSha1);
  EXPECT_EQ(fixed[1].Downloads.Artifact.Sha1.Text(), "0000000000000000000000000000000000000001");
  EXPECT_EQ(fixed[2].Downloads.Classifiers.at("natives-linux").Sha1.Text(),
            "0000000000000000000000000000000000000002");
  EXPECT_EQ(fixed[2].Downloads.Classifiers.at("natives-windows").Sha1.Text(), "");
  EXPECT_EQ(fixed[3].Downloads.Artifact.Sha1.Text(), "");
  // One request for the plain jar and one for the Linux archive. Read before the Windows part
  // below, which adds requests of its own.
  EXPECT_EQ(server.TotalHits(), 2);

  // The same on Windows: its native archive is not published.
  auto windows = FixLibraries(*libraries, base, PlatformTraits::Windows());
  auto refused = FillPublishedDigests(Context::Background(), windows,
                                      RuleEnvironment(PlatformTraits::Windows()));
  // The plain jar's digest is still on the server, so the native archive is what fails, and one
  // missing digest fails the whole call.
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().Message().starts_with(
      "unable to verify library org.example:native:1.0: unable to get " + base +
      "org/example/native/1.0/native-1.0-natives-windows.jar.sha1: "))
      << refused.error().Message();
}

}  // namespace
}  // namespace orvane::meta
