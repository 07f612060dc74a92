// Modpack files on the download scheduler's road: twenty streams at once on
// one client, each file verified by its SHA-1.
#include "net/scheduler.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <thread>

#include "support/temp_dir.hpp"
#include "sync/grpc_client.hpp"
#include "sync/sync_file_info.hpp"
#include "test_server.hpp"

namespace orvane::sync {
namespace {

std::string sha1(const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), out, &len, EVP_sha1(), nullptr);
  return std::string(reinterpret_cast<char*>(out), len);
}

TEST(SyncDownloads, TwentyStreamsThroughTheScheduler) {
  // Twenty-one files, one of them already right on disk: twenty are fetched.
  constexpr int kFiles = 21;
  test::ScriptedService service;
  service.gather = 20;  // nobody gets a byte until all twenty streams are open
  pb::Manifest manifest;
  std::vector<std::string> contents;
  for (int i = 0; i < kFiles; ++i) {
    std::string body(20000 + i * 3001, '\0');
    for (std::size_t b = 0; b < body.size(); ++b) body[b] = static_cast<char>((b * (i + 3)) >> 3);
    const std::string uri = i % 5 == 0 ? "config/c" + std::to_string(i) + "._CLIENT_.txt"
                                       : "mods/m" + std::to_string(i) + ".jar";
    auto& file = service.files[uri];
    for (std::size_t at = 0; at < body.size(); at += 4096)
      file.chunks.push_back(body.substr(at, 4096));
    auto* meta = manifest.add_files()->mutable_file();
    meta->set_modpack("m");
    meta->set_uri(uri);
    meta->set_sha1(sha1(body));
    meta->set_size(static_cast<std::uint32_t>(body.size()));
    contents.push_back(std::move(body));
  }
  test::TestServer server(&service);
  auto client = OpenTSyncClient(server.Target());
  ASSERT_TRUE(client);

  orvane::test::TempDir dir;
  // One file is already right and one is wrong: only the wrong one is fetched again.
  orvane::test::WriteFile(dir / "mods/m1.jar", contents[1]);
  orvane::test::WriteFile(dir / "mods/m2.jar", "stale");
  service.files.erase("mods/m1.jar");

  const auto ctx = Context::Background().WithTimeout(std::chrono::minutes(2));
  net::DownloadScheduler scheduler(ctx, dir.Path().string());
  std::int64_t expected = 0;
  for (int i = 0; i < kFiles; ++i) {
    auto info = Info(manifest.files(i).file(), *client);
    ASSERT_TRUE(info) << info.error().Message();
    ASSERT_TRUE(scheduler.Prepare(*info));
    if (i != 1) expected += static_cast<std::int64_t>(contents[i].size());
  }

  Channel<net::Progress> progress(256);
  std::vector<net::Progress> seen;
  std::jthread reader([&] {
    while (auto p = progress.Recv()) seen.push_back(*p);
  });
  scheduler.ListenProgress(progress);
  auto done = scheduler.DownloadAll(20);
  progress.Close();
  reader.join();
  ASSERT_TRUE(done) << done.error().Message();

  EXPECT_EQ(service.mostRunning, 20);
  ASSERT_EQ(seen.size(), 20u);
  EXPECT_EQ(seen.back().DownloadedBytes, expected);
  EXPECT_EQ(seen.back().TotalBytes, expected);
  for (int i = 0; i < kFiles; ++i) {
    const auto path = dir / StripClientMarker(manifest.files(i).file().uri());
    EXPECT_EQ(sha1(orvane::test::ReadFile(path)), manifest.files(i).file().sha1()) << path;
  }
}

}  // namespace
}  // namespace orvane::sync
