// The process-wide logger: trace, debug, info, warning, error and fatal.
// Fatal logs, flushes and ends the process with exit status 1.
#pragma once

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace orvane::log {

// The logger every module writes to; standard error from the start.
spdlog::logger& Logger();

// Adds the log file in `folder` beside standard error.
void AddFileSink(const std::filesystem::path& folder);
void AddSink(std::shared_ptr<spdlog::sinks::sink> sink);
void RemoveSink(const std::shared_ptr<spdlog::sinks::sink>& sink);
void SetLevel(spdlog::level::level_enum level);

// The environment setting that chooses the level in any build.
inline constexpr const char* kLevelVariable = "ORVANE_LOG_LEVEL";
// "trace", "debug", "info", "warning", "error" as a level; nothing otherwise.
std::optional<spdlog::level::level_enum> ParseLevel(std::string_view name);
// The level a program logs at: the setting's when it names one, else trace
// for a development build and info for a production one ("production"), so
// that players' logs hold no debugging detail unless they ask for it.
spdlog::level::level_enum ChooseLevel(std::string_view buildType, const char* setting);

[[noreturn]] void FatalText(std::string_view message);

template <class... A>
void Trace(fmt::format_string<A...> f, A&&... a) {
  Logger().trace(f, std::forward<A>(a)...);
}
template <class... A>
void Debug(fmt::format_string<A...> f, A&&... a) {
  Logger().debug(f, std::forward<A>(a)...);
}
template <class... A>
void Info(fmt::format_string<A...> f, A&&... a) {
  Logger().info(f, std::forward<A>(a)...);
}
template <class... A>
void Warning(fmt::format_string<A...> f, A&&... a) {
  Logger().warn(f, std::forward<A>(a)...);
}
template <class... A>
void Error(fmt::format_string<A...> f, A&&... a) {
  Logger().error(f, std::forward<A>(a)...);
}
template <class... A>
[[noreturn]] void Fatal(fmt::format_string<A...> f, A&&... a) {
  FatalText(fmt::format(f, std::forward<A>(a)...));
}

}  // namespace orvane::log
