/*
 * Pins down how version text is parsed, how versions are ordered and printed, how the launcher
 * enum moves to and from JSON, and how protobuf messages and enums become text. The parser,
 * ordering and launcher tests walk tables of cases and print the input on most failures, so a
 * broken row can be told from its neighbours. Refusals are compared by exact message where one is
 * given, so rewording an error in the parser or the launcher reader breaks these tests.
 */
#include "sync/version.hpp"

#include <gtest/gtest.h>

#include "sync/launcher_json.hpp"
#include "sync/message_text.hpp"

namespace orvane::sync {
namespace {

pb::Version V(int major, int minor, int patch) {
  pb::Version v;
  v.set_major(major);
  v.set_minor(minor);
  v.set_patch(patch);
  return v;
}

// Each number may carry its own sign, and leading zeros stay decimal: "007.08.0009" gives 7, 8, 9,
// where an octal reading would stop at the 8. The literal with the no-break space is split in two
// because a hex escape takes in as many hex digits as follow, and would swallow the 1 of "1.2.3".
TEST(ParseVersion, AcceptsWhatTheScannerAccepts) {
  struct Case {
    std::string text;
    int major, minor, patch;
  } cases[] = {
      {"0.1.86", 0, 1, 86},
      {"1.20.1", 1, 20, 1},
      {"1.2.3.4", 1, 2, 3},     // a fourth part is ignored
      {"1.2.3-beta", 1, 2, 3},  // so is any trailing text
      {"1.2.3\nmore", 1, 2, 3},
      {"  1. 2.\t3", 1, 2, 3},  // spaces before each number
      {"+1.-2.+3", 1, -2, 3},   // signs
      {"-1.0.0", -1, 0, 0},
      {"007.08.0009", 7, 8, 9},
      {"2147483647.-2147483648.0", 2147483647, -2147483648, 0},
      {"\xC2\xA0"
       "1.2.3",
       1, 2, 3},  // a no-break space counts as space
  };
  for (const auto& c : cases) {
    auto v = ParseVersion(c.text);
    // An assertion rather than an expectation, because the lines below dereference v.
    ASSERT_TRUE(v) << c.text << ": " << v.error().Message();
    EXPECT_EQ(v->major(), c.major) << c.text;
    EXPECT_EQ(v->minor(), c.minor) << c.text;
    EXPECT_EQ(v->patch(), c.patch) << c.text;
  }
}

// The message depends on where the text ends: "1.2" stops where a dot is due and gives "unexpected
// EOF", while "1.2." stops where a number is due and gives "EOF". Range errors come in two kinds
// as well: 2147483648 fits 64 bits but not an int, whereas twenty nines do not even fit 64 bits.
TEST(ParseVersion, RefusesWithTheScannersMessage) {
  struct Case {
    std::string text, message;
  } cases[] = {
      {"", "EOF"},
      {"1.2", "unexpected EOF"},
      {"1", "unexpected EOF"},
      {"1.2.", "EOF"},
      {"1.2.-", "EOF"},
      {"a.b.c", "expected integer"},
      {"1.x.3", "expected integer"},
      {"1.2.+x", "expected integer"},
      {"1 .2.3", "input does not match format"},
      {"1,2,3", "input does not match format"},
      {"1..3", "expected integer"},
      {"\n1.2.3", "unexpected newline"},
      {"1.\r\n2.3", "unexpected newline"},
      {"2147483648.0.0", "integer overflow on token 2147483648"},
      {"0.-2147483649.0", "integer overflow on token -2147483649"},
      {"0.0.99999999999999999999",
       "strconv.ParseInt: parsing \"99999999999999999999\": value out of range"},
  };
  for (const auto& c : cases) {
    auto v = ParseVersion(c.text);
    ASSERT_FALSE(v) << c.text;
    EXPECT_EQ(v.error().Message(), c.message) << c.text;
  }
}

// The order is strict, so equal versions are not less than each other, and a later part counts
// only when the earlier ones are equal: 2.0.0 is not below 1.99.99.
TEST(Version, LessComparesNumbersInOrder) {
  struct Case {
    pb::Version a, b;
    bool less;
  } cases[] = {
      {V(1, 2, 3), V(1, 10, 0), true},  // numeric, not textual
      {V(1, 10, 0), V(1, 2, 3), false},  {V(1, 2, 3), V(1, 2, 3), false},
      {V(-1, 0, 0), V(0, 0, 0), true},   {V(0, 9, 9), V(1, 0, 0), true},
      {V(1, 0, 9), V(1, 1, 0), true},    {V(1, 1, -5), V(1, 1, -4), true},
      {V(2, 0, 0), V(1, 99, 99), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Less(c.a, c.b), c.less) << VerString(c.a) << " < " << VerString(c.b);
  }
}

TEST(Version, VerString) {
  EXPECT_EQ(VerString(nullptr), "N/A");
  EXPECT_EQ(VerString(V(0, 1, 86)), "0.1.86");
  EXPECT_EQ(VerString(V(-1, 0, 2)), "-1.0.2");

  pb::ModpackMeta meta;
  EXPECT_FALSE(meta.has_loader_version());
  *meta.mutable_minecraft_version() = V(1, 20, 1);
  // Reading an unset submessage yields a default version of zeros, not null, so the has flag must
  // decide whether VerString gets a pointer or nullptr.
  auto of = [](bool has, const pb::Version& v) { return VerString(has ? &v : nullptr); };
  EXPECT_EQ(of(meta.has_minecraft_version(), meta.minecraft_version()), "1.20.1");
  EXPECT_EQ(of(meta.has_loader_version(), meta.loader_version()), "N/A");
}

// Names must match exactly, numbers pass without a check against the known launchers, and null
// reads as Vanilla, the launcher numbered 0.
TEST(LauncherJSON, ReadsNumbersAndExactNames) {
  using L = pb::ModpackMeta;
  struct Case {
    const char* json;
    L::Launcher want;
  } cases[] = {
      {"2", L::Fabric},          {"0", L::Vanilla},
      {"\"Forge\"", L::Forge},   {"\"Vanilla\"", L::Vanilla},
      {"\"Fabric\"", L::Fabric}, {"7", static_cast<L::Launcher>(7)},  // a number is taken as it is
      {"null", L::Vanilla},      {"\"NeoForge\"", L::NeoForge},
      {"3", L::NeoForge},
  };
  for (const auto& c : cases) {
    auto got = LauncherFromJSON(nlohmann::json::parse(c.json));
    ASSERT_TRUE(got) << c.json << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.json;
  }
  // Writing uses the number even though names are accepted when reading.
  EXPECT_EQ(LauncherToJSON(L::Fabric).dump(), "2");
  EXPECT_EQ(LauncherToJSON(L::Vanilla).dump(), "0");
  EXPECT_EQ(LauncherToJSON(L::NeoForge).dump(), "3");
}

// A quoted digit is treated as a name, so "2" in quotes is refused while the bare number is
// Fabric. 4294967296 is 2 to the power 32, which would turn into 0, and so Vanilla, if it were cut
// to 32 bits.
TEST(LauncherJSON, RefusesOtherValues) {
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {"\"forge\"", "invalid minecraft launcher: forge"},
      {"\"FABRIC\"", "invalid minecraft launcher: FABRIC"},
      {"\"neoforge\"", "invalid minecraft launcher: neoforge"},
      {"\"\"", "invalid minecraft launcher: "},
      {"\"2\"", "invalid minecraft launcher: 2"},
      {"2.5", nullptr},
      {"4294967296", nullptr},
      {"true", nullptr},
      {"[2]", nullptr},
  };
  for (const auto& c : cases) {
    auto got = LauncherFromJSON(nlohmann::json::parse(c.json));
    ASSERT_FALSE(got) << c.json;
    // Rows with a null message check only that the value is refused and leave the wording open.
    if (c.message) EXPECT_EQ(got.error().Message(), c.message);
  }
}

TEST(MessageText, RendersMessagesAndEnumNames) {
  pb::FileMeta meta;
  meta.mutable_file()->set_uri("mods/a.jar");
  meta.mutable_file()->set_size(12);
  meta.set_kind(pb::FileMeta::Config);
  EXPECT_EQ(String(meta), "file { uri: \"mods/a.jar\" size: 12 } kind: Config");
  // The major part was set to 0 and is missing from the text, since a field at its default value
  // is not printed.
  EXPECT_EQ(fmt::format("{}", V(0, 1, 86)), "minor: 1 patch: 86");
  EXPECT_EQ(String(pb::ModpackFilters()), "");

  EXPECT_EQ(String(pb::MacOS), "MacOS");
  EXPECT_EQ(String(pb::FileMeta::Mod), "Mod");
  EXPECT_EQ(String(pb::ModpackMeta::Fabric), "Fabric");
  // A number without an enum name is rendered as the number itself.
  EXPECT_EQ(String(static_cast<pb::ModpackMeta::Launcher>(9)), "9");
  EXPECT_EQ(fmt::format("{}", pb::ModpackMeta::Forge), "Forge");
}

}  // namespace
}  // namespace orvane::sync
