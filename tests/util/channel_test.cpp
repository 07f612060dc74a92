/*
 * Runs a channel between real threads, both unbuffered, where a send completes only when its value
 * is taken, and with a buffer. A blocked call can end in three ways: the other side acts, a stop
 * token fires or the channel closes. Short sleeps let the other thread reach its blocking call
 * first.
 */
#include "util/channel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace orvane {
namespace {

using namespace std::chrono_literals;

TEST(Channel, HandOverSendWaitsUntilTaken) {
  Channel<int> ch;
  std::atomic<bool> sent{false};
  std::jthread sender([&] {
    EXPECT_TRUE(ch.Send(7));
    sent = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(sent) << "a hand-over must wait for a receiver";
  EXPECT_EQ(ch.Recv(), 7);
  sender.join();
  EXPECT_TRUE(sent);
}

TEST(Channel, BufferedKeepsOrderAndBlocksWhenFull) {
  Channel<int> ch(2);
  EXPECT_TRUE(ch.Send(1));
  EXPECT_TRUE(ch.Send(2));
  // With both slots taken, only the stop can end the third send.
  std::stop_source stop;
  std::jthread canceller([&] {
    std::this_thread::sleep_for(30ms);
    stop.request_stop();
  });
  EXPECT_FALSE(ch.Send(3, stop.get_token())) << "full buffer blocks until stopped";
  EXPECT_EQ(ch.Recv(), 1);
  EXPECT_EQ(ch.Recv(), 2);
  EXPECT_EQ(ch.TryRecv(), std::nullopt) << "a send that was stopped leaves nothing behind";
}

TEST(Channel, StoppedHandOverIsWithdrawn) {
  Channel<int> ch;
  std::stop_source stop;
  std::jthread sender([&] { EXPECT_FALSE(ch.Send(1, stop.get_token())); });
  std::this_thread::sleep_for(20ms);
  stop.request_stop();
  sender.join();
  EXPECT_EQ(ch.TryRecv(), std::nullopt);
}

TEST(Channel, RecvEndsOnStopAndOnClose) {
  Channel<int> ch(1);
  std::stop_source stop;
  // Stopped beforehand, so Recv on the empty channel returns at once.
  stop.request_stop();
  EXPECT_EQ(ch.Recv(stop.get_token()), std::nullopt);

  ch.Send(5);
  ch.Close();
  EXPECT_EQ(ch.Recv(), 5) << "buffered values drain after close";
  EXPECT_EQ(ch.Recv(), std::nullopt);
  EXPECT_FALSE(ch.Send(6));
}

TEST(Channel, CloseReleasesWaitingHandOver) {
  Channel<int> ch;
  // The jthread joins at scope exit, before the channel is destroyed, so a send that Close failed
  // to wake would hang the test.
  std::jthread sender([&] { EXPECT_FALSE(ch.Send(1)); });
  std::this_thread::sleep_for(20ms);
  ch.Close();
}

}  // namespace
}  // namespace orvane
