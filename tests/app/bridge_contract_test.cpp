// The operations the application binds against those the page's bridge calls:
// a name on one side only is a button that does nothing or an error the page
// never expected.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/app.hpp"
#include "support/memory_key_store.hpp"

namespace orvane::app {
namespace {

using Names = std::set<std::string>;

// Every operation web/src/bridge.ts names in a call("Name", ...), without the
// shell's own "runtime.*" calls.
Names pageCalls() {
  std::ifstream file(ORVANE_SOURCE_DIR "/web/src/bridge.ts");
  std::stringstream text;
  text << file.rdbuf();
  const std::string source = text.str();
  const std::regex call(R"re(\bcall\s*(?:<[^>]*>)?\(\s*"([A-Za-z.]+)")re");
  Names names;
  for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) {
    const std::string name = (*it)[1];
    if (!name.starts_with("runtime.")) names.insert(name);
  }
  return names;
}

TEST(BridgeContract, PageCallsAreTheBoundOperations) {
  App app(AppOptions{.keyStore = std::make_shared<test::MemoryKeyStore>()});
  Names bound;
  for (const auto& [name, operation] : app.Operations()) bound.insert(name);
  const Names page = pageCalls();
  ASSERT_FALSE(page.empty()) << "no calls found in web/src/bridge.ts";

  Names unbound, unused;
  std::ranges::set_difference(page, bound, std::inserter(unbound, unbound.end()));
  std::ranges::set_difference(bound, page, std::inserter(unused, unused.end()));
  EXPECT_EQ(unbound, Names{}) << "the page calls operations nothing answers";
  // Bound for the tests and diagnostics that drive the launcher through its
  // bridge; the page itself has no use for them.
  EXPECT_EQ(unused, (Names{"CheckUpdate", "MetaStates"}));
}

}  // namespace
}  // namespace orvane::app
