#include "game/meta/arguments.hpp"

#include <gtest/gtest.h>

#include "util/json_read.hpp"

namespace orvane::meta {
namespace {

using platform::PlatformTraits;
using Strings = std::vector<std::string>;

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
  EXPECT_EQ(args.BuildJvmFlags(PlatformTraits::Windows()),
            (Strings{"-Dd=${natives_directory}", "-cp", "${classpath}", "-Db=1", "-Db=2"}));
  EXPECT_EQ(args.BuildJvmFlags(PlatformTraits::Linux()),
            (Strings{"-Dd=${natives_directory}", "-cp", "${classpath}"}));
  EXPECT_EQ(args.JvmArguments().size(), 3u);
  EXPECT_EQ(args.JvmArgumentsString(),
            (Strings{"-Dd=${natives_directory}", "-cp", "${classpath}"}));
}

TEST(Arguments, WorkedExampleGame) {
  auto args = parse(R"({"game":["--x","${auth_player_name}","--y","${version_name}",
    {"rules":[{"action":"allow"}],"value":"--z"}]})");
  EXPECT_EQ(args.BuildGameFlags(),
            (Strings{"--x", "${auth_player_name}", "--y", "${version_name}"}));
}

TEST(Arguments, EmptyAndMissingLists) {
  for (const char* text : {"{}", R"({"jvm":[],"game":[]})", R"({"jvm":null,"game":null})"}) {
    auto args = parse(text);
    EXPECT_TRUE(args.BuildJvmFlags(PlatformTraits::Windows()).empty()) << text;
    EXPECT_TRUE(args.BuildGameFlags().empty()) << text;
  }
}

TEST(Arguments, RuleTable) {
  struct Case {
    const char* rules;
    bool windows;
    bool linux;
  };
  const Case cases[] = {
      {R"([{"action":"allow","os":{}}])", true, true},
      {R"([{"action":"allow","os":{}},{"action":"disallow","os":{"name":"windows"}}])", false,
       true},
      {R"([{"action":"disallow","os":{"name":"windows"}},{"action":"allow","os":{}}])", false,
       true},
      {R"([{"action":"allow","os":{"name":"windows","arch":"x86"}}])", false, false},
      {R"([{"action":"allow","os":{"name":"windows","arch":"x86_64"}}])", true, false},
      {R"([{"action":"disallow","os":{"name":"windows","arch":"x86"}},{"action":"allow","os":{}}])",
       false, true},
      {R"([])", false, false},
      {R"([{"action":"allow","os":{"name":"windows","version":"^10\\."}}])", true, false},
      {R"([{"action":"allow","os":{"name":"linux"}}])", false, true},
      {R"([{"action":"disallow","os":{"name":"osx"}}])", false, false},
      {R"([{"action":"allow","os":{"name":"WINDOWS"}}])", false, false},
      {R"([{"action":5,"os":{}}])", false, false},
  };
  for (const auto& c : cases) {
    auto args = parse(fmt::format(R"({{"jvm":[{{"rules":{},"value":"-X"}}]}})", c.rules));
    EXPECT_EQ(args.BuildJvmFlags(PlatformTraits::Windows()), c.windows ? Strings{"-X"} : Strings{})
        << c.rules;
    EXPECT_EQ(args.BuildJvmFlags(PlatformTraits::Linux()), c.linux ? Strings{"-X"} : Strings{})
        << c.rules;
  }
}

TEST(Arguments, OddEntriesAreDroppedSilently) {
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
  EXPECT_EQ(args.BuildGameFlags(), (Strings{"--plain"}));
}

TEST(Arguments, WrongListTypeFailsTheDecoding) {
  EXPECT_FALSE(json::Decode<JSONVanillaArguments>(R"({"jvm":"-Xa"})"));
}

}  // namespace
}  // namespace orvane::meta
