/*
 * Sets up one process-wide logger that writes to standard error and to a distributing sink. Sinks
 * added or removed later go through that second sink, so the logger's own list stays fixed after
 * it is built. The level is held by the logger and therefore filters for all outputs alike.
 */
#include "util/log.hpp"

#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <cstdlib>

#include "util/log_file.hpp"

namespace orvane::log {

namespace {
// Sinks added after start (the log file, tests' captures) go here; it is safe
// to change while other threads log.
const std::shared_ptr<spdlog::sinks::dist_sink_mt>& extraSinks() {
  static const auto sinks = std::make_shared<spdlog::sinks::dist_sink_mt>();
  return sinks;
}
}  // namespace

spdlog::logger& Logger() {
  // Built on the first call, and the language makes that initialization happen once even when
  // several threads arrive together.
  static const std::shared_ptr<spdlog::logger> logger = [] {
    spdlog::sinks_init_list sinks{std::make_shared<spdlog::sinks::stderr_color_sink_mt>(),
                                  extraSinks()};
    auto l = std::make_shared<spdlog::logger>("orvane", sinks);
    l->set_level(spdlog::level::info);
    // Warnings and worse are flushed at once; lower levels may sit in a buffer for a while.
    l->flush_on(spdlog::level::warn);
    return l;
  }();
  return *logger;
}

void AddFileSink(const std::filesystem::path& folder) {
  AddRotatingFileSink(folder);
}

std::shared_ptr<spdlog::sinks::sink> AddRotatingFileSink(const std::filesystem::path& folder,
                                                         std::size_t maxSize) {
  // Kept files: launcher.log and launcher.1.log … launcher.<count-1>.log.
  // A file that cannot be opened leaves standard error as the only output.
  try {
    // The last argument counts only the rotated files, so the current file is taken off the total.
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
        (folder / kLogFileName).string(), maxSize, kLogFileCount - 1);
    AddSink(sink);
    return sink;
  } catch (const spdlog::spdlog_ex& e) {
    Logger().error("unable to open the log file: {}", e.what());
    // Null tells the caller that no sink was added; otherwise the result can be handed to
    // RemoveSink later.
    return nullptr;
  }
}

void AddSink(std::shared_ptr<spdlog::sinks::sink> sink) {
  extraSinks()->add_sink(std::move(sink));
}

void RemoveSink(const std::shared_ptr<spdlog::sinks::sink>& sink) {
  extraSinks()->remove_sink(sink);
}

void SetLevel(spdlog::level::level_enum level) {
  Logger().set_level(level);
}

// Matches whole names in lower case only: "warning" is known, while "warn" and "INFO" give
// nothing.
std::optional<spdlog::level::level_enum> ParseLevel(std::string_view name) {
  using spdlog::level::level_enum;
  static constexpr std::pair<std::string_view, level_enum> kNames[] = {
      {"trace", level_enum::trace},
      {"debug", level_enum::debug},
      {"info", level_enum::info},
      {"warning", level_enum::warn},
      {"error", level_enum::err}};
  for (const auto& [text, level] : kNames)
    if (name == text) return level;
  return std::nullopt;
}

// A recognised setting wins over the build type; an unknown one is ignored as if it were unset, so
// "loud" in a production build still gives info.
spdlog::level::level_enum ChooseLevel(std::string_view buildType, const char* setting) {
  if (setting != nullptr) {
    if (auto chosen = ParseLevel(setting)) return *chosen;
  }
  return buildType == "production" ? spdlog::level::info : spdlog::level::trace;
}

void FatalText(std::string_view message) {
  Logger().critical("{}", message);
  // Flushed by hand so that the message is written out before the process ends.
  Logger().flush();
  std::exit(1);
}

}  // namespace orvane::log
