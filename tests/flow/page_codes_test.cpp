// The native half of the contract with the page: web/src/lib/codes.json lists
// exactly the codes the native side sends, each kind on its own (the page's
// tests check that each listed code has its place and texts there).
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "flow/player_error.hpp"
#include "flow/popup.hpp"
#include "game/server.hpp"

namespace orvane::flow {
namespace {

nlohmann::json pageCodes() {
  std::ifstream file(ORVANE_SOURCE_DIR "/web/src/lib/codes.json");
  return nlohmann::json::parse(file, nullptr, false);
}

std::set<std::string> listed(const nlohmann::json& codes, const char* kind) {
  std::set<std::string> out;
  for (const auto& code : codes.value(kind, nlohmann::json::array())) out.insert(code);
  return out;
}

void expectSame(const std::set<std::string>& native, const std::set<std::string>& page,
                const char* kind) {
  for (const auto& code : native) {
    EXPECT_TRUE(page.contains(code))
        << kind << " \"" << code << "\" is sent but missing from web/src/lib/codes.json";
  }
  for (const auto& code : page) {
    EXPECT_TRUE(native.contains(code))
        << kind << " \"" << code << "\" is in web/src/lib/codes.json but never sent";
  }
}

TEST(PageCodes, ThePageListsExactlyTheCodesSent) {
  const auto codes = pageCodes();
  ASSERT_TRUE(codes.is_object()) << "web/src/lib/codes.json is not a JSON object";

  expectSame({ErrorCode::All.begin(), ErrorCode::All.end()}, listed(codes, "error"), "error");
  std::set<std::string> popups;
  for (const Popup popup : kPopups) popups.insert(PopupName(popup));
  expectSame(popups, listed(codes, "popup"), "popup");
  std::set<std::string> states;
  for (const game::ServerState state : game::kServerStates)
    states.insert(game::ServerStateName(state));
  expectSame(states, listed(codes, "modpack_state"), "modpack_state");
}

// Each value has a name of its own, so none reaches the page as another.
TEST(PageCodes, NamesAreDistinct) {
  std::set<std::string> popups;
  for (const Popup popup : kPopups) EXPECT_TRUE(popups.insert(PopupName(popup)).second);
  std::set<std::string> states;
  for (const auto state : game::kServerStates)
    EXPECT_TRUE(states.insert(game::ServerStateName(state)).second);
}

}  // namespace
}  // namespace orvane::flow
