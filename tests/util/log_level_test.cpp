/*
 * Checks how the build type and an optional setting combine into a log level: a recognized setting
 * wins, otherwise production gets info and other builds get trace.
 */
#include <gtest/gtest.h>

#include "util/log.hpp"

namespace orvane::log {
namespace {

using spdlog::level::level_enum;

TEST(LogLevel, ProductionLogsAtInfoUnlessTheSettingAsksForMore) {
  struct Case {
    const char* buildType;
    const char* setting;
    level_enum want;
  };
  // Level names are matched case-sensitively, so "TRACE" falls back to the build's choice, as does
  // an empty setting.
  for (const Case& c : {
           Case{"production", nullptr, level_enum::info},
           Case{"dev", nullptr, level_enum::trace},
           Case{"", nullptr, level_enum::trace},
           Case{"production", "debug", level_enum::debug},
           Case{"production", "trace", level_enum::trace},
           Case{"dev", "warning", level_enum::warn},
           Case{"dev", "error", level_enum::err},
           Case{"dev", "info", level_enum::info},
           // Not a level: the build's own choice stands.
           Case{"production", "TRACE", level_enum::info},
           Case{"production", "", level_enum::info},
           Case{"production", "verbose", level_enum::info},
       }) {
    // The null check matters: a null C string must not be streamed.
    EXPECT_EQ(ChooseLevel(c.buildType, c.setting), c.want)
        << c.buildType << " " << (c.setting ? c.setting : "(unset)");
  }
}

}  // namespace
}  // namespace orvane::log
