/*
 * Exercises the rotating log sink on real files in a temporary folder. AddRotatingFileSink
 * attaches a sink to the shared logger, messages go through Info, and the logger is flushed before
 * the files are read. Each sink is removed again so that later tests don't write to it.
 */
#include "util/log_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "util/log.hpp"

namespace orvane::log {
namespace {

namespace fs = std::filesystem;

TEST(LogFile, RotatesThroughAFixedNumberOfFilesOfBoundedSize) {
  test::TempDir dir;
  constexpr std::size_t kSize = 4096;
  auto sink = AddRotatingFileSink(dir.Path(), kSize);
  ASSERT_NE(sink, nullptr);
  // Each message has at least 47 characters, so 400 of them exceed 18,000 bytes, more than four
  // files of 4096 can hold.
  for (int i = 0; i < 400; ++i) Info("line {} {}", i, std::string(40, 'x'));
  Info("the last line");
  Logger().flush();
  RemoveSink(sink);
  sink.reset();

  EXPECT_TRUE(fs::exists(dir / "launcher.log"));
  // The current file plus numbers 1 to kLogFileCount - 1 make up the full set, so number
  // kLogFileCount must not exist.
  for (std::size_t n = 1; n < kLogFileCount; ++n)
    EXPECT_TRUE(fs::exists(dir / ("launcher." + std::to_string(n) + ".log"))) << n;
  EXPECT_FALSE(fs::exists(dir / ("launcher." + std::to_string(kLogFileCount) + ".log")));
  for (const auto& entry : fs::directory_iterator(dir.Path()))
    EXPECT_LE(fs::file_size(entry.path()), kSize) << entry.path();

  const auto current = test::ReadFile(dir / "launcher.log");
  EXPECT_NE(current.find("the last line"), std::string::npos) << current;
  // The file before ends with the line just before the current one's first.
  const auto at = current.find("line ");
  ASSERT_NE(at, std::string::npos) << current;
  const int first = std::stoi(current.substr(at + 5));
  const auto before = test::ReadFile(dir / "launcher.1.log");
  EXPECT_NE(before.find("line " + std::to_string(first - 1) + " "), std::string::npos) << before;
}

TEST(LogFile, KeepsWhatAnEarlierRunWroteAndAFolderItCannotUseIsNoCrash) {
  test::TempDir dir;
  test::WriteFile(dir / "launcher.log", "an earlier run\n");
  auto sink = AddRotatingFileSink(dir.Path());
  ASSERT_NE(sink, nullptr);
  Info("this run");
  Logger().flush();
  RemoveSink(sink);
  const auto text = test::ReadFile(dir / "launcher.log");
  EXPECT_TRUE(text.starts_with("an earlier run\n")) << text;
  EXPECT_NE(text.find("this run"), std::string::npos) << text;

  // An ordinary file stands where a folder is needed, so opening the log must fail with null and a
  // logged message.
  test::WriteFile(dir / "not-a-folder", "");
  test::LogCapture log;
  EXPECT_EQ(AddRotatingFileSink(dir / "not-a-folder"), nullptr);
  EXPECT_TRUE(log.Contains("unable to open the log file")) << log.All();
}

}  // namespace
}  // namespace orvane::log
