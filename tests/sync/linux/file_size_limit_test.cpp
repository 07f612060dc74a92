// A write refused by the system names the part file it was for. Linux's
// alone: the refusal comes from a file size limit (RLIMIT_FSIZE), which
// Windows has no counterpart of.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "net/part_writer.hpp"
#include "support/fake_sync.hpp"
#include "support/temp_dir.hpp"
#include "sync/sync_file_info.hpp"

namespace orvane::sync {
namespace {

using orvane::test::FakeStream;
using orvane::test::FakeSync;
using orvane::test::TempDir;

// Files may grow only to a few bytes while it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit{bytes, old_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  sighandler_t oldHandler_;
};

TEST(DownloadSyncFileLinux, WriteFailureNamesThePartFile) {
  TempDir dir;
  const std::string target = (dir / "big.bin").string();
  auto out = net::PartWriter::Create(target, 0);
  ASSERT_TRUE(out) << out.error().Message();
  FakeSync client;
  client.download = [](const pb::FileID&) -> Result<std::unique_ptr<FileDataClientStream>> {
    return std::unique_ptr<FileDataClientStream>(std::make_unique<FakeStream>(
        std::vector<std::string>{"12345678", "12345678", "12345678"}, std::nullopt));
  };
  pb::FileID file;
  file.set_modpack("m");
  file.set_uri("big.bin");
  file.set_sha1(std::string(20, '\x01'));
  file.set_size(3);
  Result<> got;
  {
    FileSizeLimit limit(10);
    got = DownloadSyncFile(client, file, Context::Background(), "tsync://big.bin", *out);
  }
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message(),
            "unable to write to file " + target + ": write " + target + ": File too large");
}

}  // namespace
}  // namespace orvane::sync
