// The disk-full errors only Linux can make: a real write to /dev/full and the
// quota's own errno, which Windows' C library does not define.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "flow/player_error.hpp"
#include "net/byte_sink.hpp"
#include "platform/system_error.hpp"

namespace orvane::flow {
namespace {

Error writeToFullDevice() {
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) return Error("no /dev/full");
  net::FileSink sink(full);
  auto written = sink.Write("bytes");
  std::fclose(full);
  return written ? Error("/dev/full took the bytes") : written.error();
}

TEST(PlayerErrorLinux, AFullDiskAndAUsedUpQuotaAreDiskFull) {
  const Error cases[] = {writeToFullDevice(), platform::SystemError("write", "a.jar", EDQUOT)};
  for (const auto& e : cases)
    EXPECT_EQ(ForPlayer(Wrap(e, "unable to fetch: {}", e)).Code, ErrorCode::DiskFull)
        << e.Message();
}

}  // namespace
}  // namespace orvane::flow
