// A test suite sharing one demo world game host (metadata, Fabric and static
// hosts on free ports), started before the suite's first test.
#pragma once

#include <gtest/gtest.h>

#include "game/game_host.hpp"

namespace orvane::meta::test {

class DemoHostSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto options = devworld::DefaultGameHostOptions();
    options.metaPort = options.fabricPort = options.staticPort = 0;
    auto started = devworld::GameHost::Start(options);
    ASSERT_TRUE(started) << started.error().Message();
    host_ = started->release();
  }
  static void TearDownTestSuite() {
    delete host_;
    host_ = nullptr;
  }

  static inline devworld::GameHost* host_ = nullptr;
};

}  // namespace orvane::meta::test
