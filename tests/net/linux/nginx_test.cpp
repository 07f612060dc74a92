// The scheduler against a real nginx, Debian's Linux program: a tree of files of
// many sizes.
#include "nginx.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "net/scheduler.hpp"
#include "support/temp_dir.hpp"
#include "test_server.hpp"

namespace orvane::net {
namespace {

namespace fs = std::filesystem;

// One file to fetch, fixed at construction. Hash and size come from the content that the test also
// writes into the served folder, so the scheduler's checks compare against what nginx should
// deliver.
class Item : public DownloadInfo {
 public:
  Item(std::string url, std::string path, std::string_view content)
      : url_(std::move(url)),
        path_(std::move(path)),
        sha1_(test::Sha1Of(content)),
        size_(static_cast<std::int64_t>(content.size())) {}
  // No downloader of its own, so the content has to come from FileURL.
  Downloader GetDownloader(const Context&) const override { return nullptr; }
  std::string FilePath() const override { return path_; }
  Sha1Digest FileSha1() const override { return sha1_; }
  std::int64_t FileSize() const override { return size_; }
  std::string FileURL() const override { return url_; }

 private:
  std::string url_, path_;
  Sha1Digest sha1_;
  std::int64_t size_;
};

TEST(NginxIntegration, DownloadsATreeWithTwentyWorkers) {
  if (!test::Nginx::Available()) GTEST_SKIP() << "nginx is not installed";
  test::TempDir dir;
  std::map<std::string, std::string> files;
  for (int i = 0; i < 120; ++i) {
    // Files 0, 40 and 80 get 3 MB each; the others grow in small odd steps, from 998 bytes for
    // file 1 to 118,644 for file 119.
    const std::size_t size = i % 40 == 0 ? 3'000'000 : static_cast<std::size_t>(1 + i * 997);
    files[fmt::format("objects/{:02x}/{:040x}", i, i * 7919)] = test::Bytes(size, i + 1);
  }
  files["empty"] = "";
  for (const auto& [name, content] : files) test::WriteFile(dir / "www" / name, content);
  // Declared after the folder and so destroyed before it: nginx has ended by the time its root and
  // logs are removed.
  test::Nginx nginx(dir / "www", dir / "nginx");

  std::int64_t total = 0;
  // Nothing reads the channel until DownloadAll has returned, so its 1024 places must hold the
  // records of all 121 files.
  Channel<Progress> progress(1024);
  DownloadScheduler sch(Context::Background(), (dir / "game").string());
  for (const auto& [name, content] : files) {
    ASSERT_TRUE(sch.Prepare(Item(nginx.URL("/" + name), "assets/" + name, content)));
    total += static_cast<std::int64_t>(content.size());
  }
  EXPECT_EQ(sch.WaitPrepared().TotalBytes, total);
  sch.ListenProgress(progress);
  auto r = sch.DownloadAll(20);
  ASSERT_TRUE(r) << r.error().Message();
  std::vector<Progress> records;
  while (auto p = progress.TryRecv()) records.push_back(*p);
  // One record for each file, the empty one included, although it adds no bytes. The last record
  // must show the full total as both values.
  ASSERT_EQ(records.size(), files.size());
  EXPECT_EQ(records.back(), (Progress{total, total}));
  for (const auto& [name, content] : files)
    ASSERT_TRUE(test::ReadFile(dir / "game/assets" / name) == content) << name;

  // Everything is in place now: a new preparation finds nothing to fetch.
  DownloadScheduler again(Context::Background(), (dir / "game").string());
  // Same paths, hashes and sizes as before, so the files already there should satisfy every item.
  for (const auto& [name, content] : files)
    ASSERT_TRUE(again.Prepare(Item(nginx.URL("/" + name), "assets/" + name, content)));
  EXPECT_EQ(again.WaitPrepared().Files, 0u);
}

}  // namespace
}  // namespace orvane::net
