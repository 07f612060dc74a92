/*
 * Plays scripted chunks from a FakeStream through StreamReader and checks what each Read returns.
 * readAll collects the counts and the bytes up to the end, so the table can check both how chunks
 * are cut to the buffer and that nothing is lost between calls. The second test calls Read by hand
 * to go past the end and into a failing stream.
 */
#include "sync/stream_reader.hpp"

#include <gtest/gtest.h>

#include "support/fake_sync.hpp"

namespace orvane::sync {
namespace {

using orvane::test::FakeStream;

// Reads until the end (or an error) and returns each call's count, with -1
// for the end of data.
std::vector<long> readAll(StreamReader& reader, std::size_t bufSize, std::string* data) {
  std::vector<long> counts;
  std::vector<char> buf(bufSize);
  // The bound turns a reader that never ends into a test failure instead of a hang. A count of 0
  // does not stop the loop, because an empty chunk is not the end.
  for (int i = 0; i < 100; ++i) {
    auto n = reader.Read(std::span<char>(buf));
    if (!n) {
      EXPECT_TRUE(IsEndOfData(n.error())) << n.error().Message();
      counts.push_back(-1);
      return counts;
    }
    data->append(buf.data(), *n);
    counts.push_back(static_cast<long>(*n));
  }
  ADD_FAILURE() << "no end of data";
  return counts;
}

TEST(StreamReader, ServesOneChunkPerCall) {
  struct Case {
    std::vector<std::string> chunks;
    std::size_t buf;
    std::vector<long> counts;
  } cases[] = {
      {{"abcde", "fgh"}, 4, {4, 1, 3, -1}},
      {{"abcde", "fgh"}, 100, {5, 3, -1}},
      {{"abcde", "", "fgh"}, 100, {5, 0, 3, -1}},  // an empty chunk reads as 0
      {{}, 4, {-1}},
      {{"abcdefgh"}, 3, {3, 3, 2, -1}},
  };
  // With a buffer of 4, "abcde" gives 4 and then the 1 byte left over; "fgh" waits for the next
  // call although there is room for it, hence 4, 1, 3, -1.
  for (const auto& c : cases) {
    FakeStream stream(c.chunks);
    StreamReader reader(stream);
    std::string data;
    EXPECT_EQ(readAll(reader, c.buf, &data), c.counts);
    std::string joined;
    for (const auto& s : c.chunks) joined += s;
    EXPECT_EQ(data, joined);
  }
}

TEST(StreamReader, EndOfDataRepeatsAndErrorsAreWrapped) {
  FakeStream done({"ab"});
  StreamReader reader(done);
  std::uint8_t buf[8];
  EXPECT_EQ(*reader.Read(std::span<std::uint8_t>(buf)), 2u);
  EXPECT_TRUE(IsEndOfData(reader.Read(std::span<std::uint8_t>(buf)).error()));
  EXPECT_TRUE(IsEndOfData(reader.Read(std::span<std::uint8_t>(buf)).error()));

  FakeStream broken({"abc"}, StatusError(grpc::StatusCode::DATA_LOSS, "gone"));
  StreamReader failing(broken);
  EXPECT_EQ(*failing.Read(std::span<std::uint8_t>(buf)), 3u);
  auto err = failing.Read(std::span<std::uint8_t>(buf));
  ASSERT_FALSE(err);
  EXPECT_EQ(err.error().Message(),
            "unable to read tsync response rpc error: code = DataLoss desc = gone");
  EXPECT_FALSE(IsEndOfData(err.error()));
  EXPECT_EQ(CodeOf(err.error()), grpc::StatusCode::DATA_LOSS);
}

}  // namespace
}  // namespace orvane::sync
