/*
 * Checks how the JVM and game argument lists of a version profile decode from JSON and become
 * command-line flags. Each profile is a literal, decoded through parse or directly, and the flags
 * built for a platform or a RuleEnvironment are compared as exact lists, so order counts as much
 * as content. JVM flags put the plain entries first and the rule-gated ones after them, while game
 * flags keep the order of the list. The tests share no state and can run in any order.
 */
#include "game/meta/arguments.hpp"

#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include "util/json_read.hpp"

namespace orvane::meta {
namespace {

using platform::PlatformTraits;
using Strings = std::vector<std::string>;

// A failed decoding is recorded with EXPECT because ASSERT cannot be used in a function that
// returns a value. The caller then goes on with an empty record instead of reading a result that
// is not there.
JSONVanillaArguments parse(std::string_view text) {
  auto args = json::Decode<JSONVanillaArguments>(text);
  EXPECT_TRUE(args) << (args ? "" : args.error().Message());
  return args.value_or(JSONVanillaArguments{});
}

TEST(Arguments, WorkedExampleJvm) {
  auto args = parse(R"({"jvm":[
    {"rules":[{"action":"allow","os":{"name":"osx"}}],"value":"-Xa"},
    {"rules":[{"action":"allow","os":{"name":"windows"}}],"value":["-Db=1","-Db=2"]},
    {"rules":[{"action":"allow","os":{"arch":"x86"}}],"value":"-Xc"},
    "-Dd=${natives_directory}", "-cp", "${classpath}"]})");
  // The osx entry and the x86 entry fall away on this 64-bit Windows. The windows entry stands
  // second in the list, yet its two values come after the three plain ones.
  EXPECT_EQ(args.BuildJvmFlags(PlatformTraits::Windows()),
            (Strings{"-Dd=${natives_directory}", "-cp", "${classpath}", "-Db=1", "-Db=2"}));
  EXPECT_EQ(args.BuildJvmFlags(PlatformTraits::Linux()),
            (Strings{"-Dd=${natives_directory}", "-cp", "${classpath}"}));
  // Both accessors leave the rule-gated entries out: of the six entries in the list only the three
  // plain ones count, whatever the platform.
  EXPECT_EQ(args.JvmArguments().size(), 3u);
  EXPECT_EQ(args.JvmArgumentsString(),
            (Strings{"-Dd=${natives_directory}", "-cp", "${classpath}"}));
}

TEST(Arguments, WorkedExampleGame) {
  auto args = parse(R"({"game":["--x","${auth_player_name}","--y","${version_name}",
    {"rules":[{"action":"allow"}],"value":"--z"}]})");
  // "--z" is dropped although its action is allow. Library rules differ here, since for a library
  // a bare allow matches every platform.
  EXPECT_EQ(args.BuildGameFlags(PlatformTraits::Windows()),
            (Strings{"--x", "${auth_player_name}", "--y", "${version_name}"}))
      << "a rule that names no condition is malformed";
}

TEST(Arguments, EmptyAndMissingLists) {
  // A missing key, an empty list and null must all decode without an error and give no flags.
  for (const char* text : {"{}", R"({"jvm":[],"game":[]})", R"({"jvm":null,"game":null})"}) {
    auto args = parse(text);
    EXPECT_TRUE(args.BuildJvmFlags(PlatformTraits::Windows()).empty()) << text;
    EXPECT_TRUE(args.BuildGameFlags(PlatformTraits::Windows()).empty()) << text;
  }
}

// Judged on a 64-bit Windows 10 and a 64-bit Linux 6.1.
TEST(Arguments, RuleTable) {
  struct Case {
    const char* rules;
    bool windows;
    bool linux;
  };
  // Nothing is allowed until a rule matches, so an empty list and a lone disallow for another
  // system both give no flag. A matching disallow wins in either order: rows two and three hold
  // the same rules swapped and both refuse Windows. Name and arch in one rule must both match, so
  // a disallow for windows with x86 leaves 64-bit Windows alone. Names are compared with their
  // letter case.
  const Case cases[] = {
      {R"([{"action":"allow","os":{}}])", true, true},
      {R"([{"action":"allow","os":{}},{"action":"disallow","os":{"name":"windows"}}])", false,
       true},
      {R"([{"action":"disallow","os":{"name":"windows"}},{"action":"allow","os":{}}])", false,
       true},
      {R"([{"action":"allow","os":{"name":"windows","arch":"x86"}}])", false, false},
      {R"([{"action":"allow","os":{"name":"windows","arch":"x86_64"}}])", true, false},
      {R"([{"action":"allow","os":{"arch":"x86"}}])", false, false},
      {R"([{"action":"disallow","os":{"name":"windows","arch":"x86"}},{"action":"allow","os":{}}])",
       true, true},
      {R"([])", false, false},
      {R"([{"action":"allow","os":{"name":"windows","version":"^10\\."}}])", true, false},
      {R"([{"action":"allow","os":{"name":"windows","version":"^6\\."}}])", false, false},
      {R"([{"action":"allow","os":{"version":"^6\\.1"}}])", false, true},
      {R"([{"action":"allow","os":{"name":"linux"}}])", false, true},
      {R"([{"action":"disallow","os":{"name":"osx"}}])", false, false},
      {R"([{"action":"allow","os":{"name":"WINDOWS"}}])", false, false},
      {R"([{"action":5,"os":{}}])", false, false},
  };
  // Fixed version texts keep the result independent of the machine running the test. "^10\."
  // matches "10.0.19045" and "^6\.1" matches "6.1.0-13-amd64".
  const RuleEnvironment windows(PlatformTraits::Windows(), "10.0.19045");
  const RuleEnvironment linux(PlatformTraits::Linux(), "6.1.0-13-amd64");
  for (const auto& c : cases) {
    // Doubled braces are how fmt writes a literal brace. For the rules [] the text becomes
    // {"jvm":[{"rules":[],"value":"-X"}]}.
    auto args = parse(fmt::format(R"({{"jvm":[{{"rules":{},"value":"-X"}}]}})", c.rules));
    EXPECT_EQ(args.BuildJvmFlags(windows), c.windows ? Strings{"-X"} : Strings{}) << c.rules;
    EXPECT_EQ(args.BuildJvmFlags(linux), c.linux ? Strings{"-X"} : Strings{}) << c.rules;
  }
}

TEST(Arguments, ABadVersionPatternIsLogged) {
  test::LogCapture log;
  // The range runs backwards, so the pattern does not compile. The profile still decodes, and the
  // rule counts as not matching, which leaves "-X" out.
  auto args =
      parse(R"({"jvm":[{"rules":[{"action":"allow","os":{"version":"[z-a]"}}],"value":"-X"}]})");
  EXPECT_TRUE(args.BuildJvmFlags(RuleEnvironment(PlatformTraits::Linux(), "6.1")).empty());
  EXPECT_TRUE(log.Contains("is not a regular expression")) << log.All();
}

// The game list of the published 1.21.1 profile, its rule entries in file
// order after the plain ones.
TEST(Arguments, GameFeatures) {
  auto args = parse(R"({"game":["--username","${auth_player_name}",
    {"rules":[{"action":"allow","features":{"is_demo_user":true}}],"value":"--demo"},
    {"rules":[{"action":"allow","features":{"has_custom_resolution":true}}],
     "value":["--width","${resolution_width}","--height","${resolution_height}"]},
    {"rules":[{"action":"allow","features":{"has_quick_plays_support":true}}],
     "value":["--quickPlayPath","${quickPlayPath}"]},
    {"rules":[{"action":"allow","features":{"is_quick_play_multiplayer":true}}],
     "value":["--quickPlayMultiplayer","${quickPlayMultiplayer}"]},
    {"rules":[{"action":"allow","features":{"is_demo_user":false}}],"value":"--notDemo"},
    "--last"]})");
  struct Case {
    FeatureSet features;
    Strings expected;
  };
  // A feature that is not in the set counts as false. That is why "--notDemo", gated on
  // is_demo_user being false, appears in each row, and "--demo" in none. Gated values stay at
  // their place in the list, before "--last", and a feature name no rule mentions changes nothing.
  const Case cases[] = {
      {{}, {"--username", "${auth_player_name}", "--notDemo", "--last"}},
      {{"has_custom_resolution"},
       {"--username", "${auth_player_name}", "--width", "${resolution_width}", "--height",
        "${resolution_height}", "--notDemo", "--last"}},
      {{"is_quick_play_multiplayer", "unknown_feature"},
       {"--username", "${auth_player_name}", "--quickPlayMultiplayer", "${quickPlayMultiplayer}",
        "--notDemo", "--last"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(args.BuildGameFlags(RuleEnvironment(PlatformTraits::Linux(), "", c.features)),
              c.expected)
        << fmt::format("{}", fmt::join(c.features, ","));
  // The question is whether a rule of the game list names the feature, so no environment is
  // passed.
  EXPECT_TRUE(args.UsesGameFeature("is_quick_play_multiplayer"));
  EXPECT_FALSE(args.UsesGameFeature("is_quick_play_realms"));
}

TEST(Arguments, LegacyForm) {
  // The double blank and the trailing blank must not produce empty arguments, and placeholders
  // stay unexpanded.
  EXPECT_EQ(LegacyGameArguments("--username ${auth_player_name}  --version ${version_name} "),
            (Strings{"--username", "${auth_player_name}", "--version", "${version_name}"}));
  EXPECT_TRUE(LegacyGameArguments("").empty());
}

TEST(Arguments, OddEntriesAreDroppedSilently) {
  // A malformed entry costs only itself, never the whole list. A value list is taken whole or not
  // at all: the 4 beside "-Xgood" drops both.
  auto args = parse(R"({"jvm":[1, true, null, 2.5, ["-Xlist"], "-Xplain",
    {"rules":[{"action":"allow","os":{}}],"value":7},
    {"rules":[{"action":"allow","os":{}}]},
    {"value":"-Xnorules"},
    {"rules":[{"action":"allow"}],"value":"-Xnoos"},
    {"rules":["allow"],"value":"-Xrulenotobject"},
    {"rules":[{"action":"allow","os":{"name":3}}],"value":"-Xnamenumber"},
    {"rules":[{"action":"allow","os":{}}],"value":["-Xgood",4]},
    {"rules":[{"action":"allow","os":{}}],"value":["-Xa","-Xb"]}],
    "game":[1, false, null, {"value":"--g"}, "--plain"]})");
  EXPECT_EQ(args.BuildJvmFlags(PlatformTraits::Windows()), (Strings{"-Xplain", "-Xa", "-Xb"}));
  EXPECT_EQ(args.BuildGameFlags(PlatformTraits::Windows()), (Strings{"--plain"}));
}

TEST(Arguments, WrongListTypeFailsTheDecoding) {
  // The tolerance for odd entries ends at the list itself, where a text in place of an array is an
  // error. Decode is called directly because parse would report the expected failure as a test
  // failure.
  EXPECT_FALSE(json::Decode<JSONVanillaArguments>(R"({"jvm":"-Xa"})"));
}

}  // namespace
}  // namespace orvane::meta
