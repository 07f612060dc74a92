// What a stamp tells apart, on a real file. On Windows the change time is
// the file system's own; Wine takes it from the Linux file's, so it shows
// the calls, not how NTFS keeps it.
#include "platform/file_stamp.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/atomic_file.hpp"
#include "support/temp_dir.hpp"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(FileStamp, AnEditWithTheOldWriteTimePutBackIsStillSeen) {
  test::TempDir dir;
  const auto file = dir /
                    "m\xc3\xb6"
                    "d.jar";
  test::WriteFile(file, "first content");
  // A whole second, which every platform's file times can hold exactly.
  const auto written = fs::file_time_type(std::chrono::duration_cast<std::chrono::seconds>(
                                              fs::last_write_time(file).time_since_epoch()) -
                                          1h);
  fs::last_write_time(file, written);
  const auto before = StatFile(file.string()).value();
  EXPECT_EQ(before.size, 13);

  std::this_thread::sleep_for(50ms);
  test::WriteFile(file, "other content");
  fs::last_write_time(file, written);
  const auto after = StatFile(file.string()).value();
  EXPECT_EQ(after.size, before.size);
  EXPECT_EQ(after.mtimeNs, before.mtimeNs) << "the write time was put back";
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(after.device, before.device);
  EXPECT_GT(after.ctimeNs, before.ctimeNs) << "the change time cannot be";

  // Another file at the same name is another file.
  ASSERT_TRUE(ReplaceFileAtomically(file, "other content"));
  fs::last_write_time(file, written);
  EXPECT_NE(StatFile(file.string()).value().inode, before.inode);

  EXPECT_TRUE(StatFile((dir / "absent").string()).error().Is<NotFound>());
  EXPECT_FALSE(StatFile(dir.Path().string())) << "a folder has no stamp";
}

}  // namespace
}  // namespace orvane::platform
