// The launcher's log file: launcher.log in its cache folder. At kLogFileSize
// it moves to launcher.1.log (and so on, kLogFileCount files kept in all), so
// a player can hand over the recent history and the files never grow without
// bound.
#pragma once

#include <spdlog/sinks/sink.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

namespace orvane::log {

inline constexpr std::string_view kLogFileName = "launcher.log";
inline constexpr std::size_t kLogFileSize = 5 * 1024 * 1024;
inline constexpr std::size_t kLogFileCount = 3;

// Adds the rotating log file in `folder` to the logger and returns its sink;
// null, the reason logged, when the file cannot be opened.
std::shared_ptr<spdlog::sinks::sink> AddRotatingFileSink(const std::filesystem::path& folder,
                                                         std::size_t maxSize = kLogFileSize);

}  // namespace orvane::log
