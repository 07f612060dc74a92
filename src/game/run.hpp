// Helpers of the game launch that tests look at directly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvane::game {

// What stands for the access token in log lines.
inline constexpr std::string_view kTokenMask = "********";

// The launcher's environment for the game: every entry that begins with
// JAVA_HOME (case-sensitive, longer names too) left out, then JAVA_HOME set
// to the runtime's home.
std::vector<std::string> gameEnvironment(const std::vector<std::string>& own,
                                         const std::string& javaHome);

// "[a b c]" with every occurrence of `secret` masked.
std::string maskedArguments(const std::vector<std::string>& arguments, const std::string& secret);

}  // namespace orvane::game
