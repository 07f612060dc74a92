#include "flow/transitions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace orvane::flow {
namespace {

// Every state answers every signal: with a handler, or by ignoring it
// where the table says so. A new signal or state fails here until the table
// says what each pair does, and no pair is written twice.
TEST(FlowTable, EveryStateAndSignalHasOneEntry) {
  std::set<std::pair<std::size_t, std::size_t>> seen;
  for (const auto& t : Transitions()) {
    EXPECT_TRUE(seen.emplace(t.state, t.signal).second)
        << StateName(t.state) << " x " << SignalName(t.signal) << " is written twice";
  }
  for (std::size_t state = 0; state < std::variant_size_v<State>; ++state) {
    for (std::size_t signal = 0; signal < std::variant_size_v<Signal>; ++signal) {
      EXPECT_NE(FindTransition(state, signal), nullptr)
          << StateName(state) << " x " << SignalName(signal)
          << " has no entry: give it a handler or ignore it in flow/transitions.cpp";
    }
  }
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// "notes: <row>" and "code:  <row>" for each row that differs.
std::string differingRows(const std::string& notes, const std::string& code) {
  const auto a = lines(notes);
  const auto b = lines(code);
  std::string out;
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string left = i < a.size() ? a[i] : "";
    const std::string right = i < b.size() ? b[i] : "";
    if (left != right) out += "  notes: " + left + "\n  code:  " + right + "\n";
  }
  return out;
}

// The table in docs/ARCHITECTURE.md is the code's, so the two cannot drift.
TEST(FlowTable, TheArchitectureNotesShowTheCodesTable) {
  std::ifstream file(ORVANE_SOURCE_DIR "/docs/ARCHITECTURE.md");
  std::stringstream text;
  text << file.rdbuf();
  const std::string doc = text.str();
  const std::string begin = "<!-- the flow's table, from flow::TransitionTableMarkdown() -->\n";
  const std::string end = "<!-- end of the flow's table -->";
  const auto from = doc.find(begin);
  const auto to = doc.find(end, from);
  ASSERT_NE(from, std::string::npos) << "docs/ARCHITECTURE.md lacks the line " << begin;
  ASSERT_NE(to, std::string::npos) << "docs/ARCHITECTURE.md lacks the line " << end;
  const std::string shown = doc.substr(from + begin.size(), to - from - begin.size());
  const std::string code = TransitionTableMarkdown();
  EXPECT_TRUE(shown == code) << "docs/ARCHITECTURE.md shows another table than the code's:\n"
                             << differingRows(shown, code) << "the code's table:\n"
                             << code;
}

}  // namespace
}  // namespace orvane::flow
