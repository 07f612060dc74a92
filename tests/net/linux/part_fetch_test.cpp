// Fetching beside the final name where only Linux can show it: the bytes a
// process reads are counted in /proc, and a fifo is a file fsync refuses.
#include "net/part_fetch.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "net/part_writer.hpp"
#include "support/temp_dir.hpp"
#include "test_server.hpp"

namespace orvane::net {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::Sha1Of;
using test::TempDir;

// Bytes this process has read through system calls so far.
std::int64_t bytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::int64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

TEST(FetchVerifiedLinux, AnOwnDownloadersBytesAreHashedAsWrittenNotReadBack) {
  const std::string body = test::Bytes(4 * 1024 * 1024);
  TempDir dir;
  const std::string path = (dir / "mods/a.jar").string();
  Downloader inChunks = [&](const Context&, const std::string&, PartWriter& out) -> Result<> {
    for (std::size_t at = 0; at < body.size(); at += 64 * 1024)
      if (auto w = out.Write(std::string_view(body).substr(at, 64 * 1024)); !w) return w;
    return {};
  };
  const std::int64_t before = bytesReadSoFar();
  ASSERT_TRUE(FetchVerified(Context::Background(), "tsync://mods/a.jar", path, Sha1Of(body),
                            static_cast<std::int64_t>(body.size()), inChunks));
  EXPECT_LT(bytesReadSoFar() - before, static_cast<std::int64_t>(body.size() / 4));
  EXPECT_TRUE(ReadFile(path) == body);
  EXPECT_FALSE(fs::exists(PartPathOf(path)));
}

// What failed to reach storage is left as it is, and the final name stays free.
TEST(FetchVerifiedLinux, APartThatCannotBePutOnStorageIsLeftAndTheFinalNameStaysFree) {
  TempDir dir;
  const std::string path = (dir / "a.jar").string();
  const std::string part = PartPathOf(path);
  ASSERT_EQ(::mkfifo(part.c_str(), 0666), 0);
  int calls = 0;
  Downloader downloader = [&](const Context&, const std::string&, PartWriter& out) {
    ++calls;
    return out.Write("abc");
  };
  auto r =
      FetchVerified(Context::Background(), "tsync://a.jar", path, Sha1Of("abc"), 3, downloader);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "3 attempts failed: unable to sync file " + part + ": sync " +
                                     part + ": Invalid argument");
  EXPECT_EQ(calls, 4);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_fifo(part));
}

}  // namespace
}  // namespace orvane::net
