// Helpers of the game launch that tests look at directly.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::game {

// What stands for the access token in log lines.
inline constexpr std::string_view kTokenMask = "********";

// The launcher's environment for the game: every entry that begins with
// JAVA_HOME (case-sensitive, longer names too) left out, then JAVA_HOME set
// to the runtime's home.
std::vector<std::string> GameEnvironment(const std::vector<std::string>& own,
                                         const std::string& javaHome);

// Where a game run's output is copied, inside the game folder: the current
// run's file and the one before it, for a player to hand to a helper.
inline constexpr std::string_view kRunLogFolder = "logs";
inline constexpr std::string_view kRunLogName = "launcher-run.log";
inline constexpr std::string_view kPreviousRunLogName = "launcher-run.previous.log";

// Makes <gameDir>/logs, keeps the last run's log as the previous one and
// returns the path for this run's; empty (with a warning logged) when the
// folder cannot be made, so the game still starts.
std::string PrepareRunLog(const std::string& gameDir);

// Payload of a run whose game ended with a non-zero status, and the signal
// that reports it to the page.
struct GameExit {
  int Status = 0;
  // The Java runtime may be at fault, so the page offers to repair it.
  bool RuntimeSuspect = false;

  bool operator==(const GameExit&) const = default;
};

// Payload of a start refused because game files are missing or do not hold
// their digest: how many. Verifying every file puts them back.
struct UnmatchedFiles {
  std::size_t Count = 0;
};

// A game that ends within this long after its start never got going.
inline constexpr std::chrono::seconds kQuickExit{10};

// Whether a game's end points at the runtime: it ended at once, with status 1
// (the java program's own failures), or its output names a JVM error.
bool RuntimeMayBeAtFault(int status, std::chrono::steady_clock::duration ran,
                         std::string_view outputTail);

// "[a b c]" with every occurrence of `secret` masked.
std::string MaskedArguments(const std::vector<std::string>& arguments, const std::string& secret);

}  // namespace orvane::game
