/*
 * Covers both forms of the channel: without a capacity, Send hands its value straight to a
 * receiver and waits for it; with one, values queue up to that limit. The tests then end waits by
 * a stop token or by Close and check what is left behind. Tests with a waiting sender first poll
 * Size until the value is offered, so that they act on a sender already inside Send.
 */
#include "util/channel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/eventually.hpp"

namespace orvane {
namespace {

using test::Eventually;

TEST(Channel, HandOverSendWaitsUntilTaken) {
  Channel<int> ch;
  std::atomic<bool> sent{false};
  std::jthread sender([&] {
    EXPECT_TRUE(ch.Send(7));
    sent = true;
  });
  ASSERT_TRUE(Eventually([&] { return ch.Size() == 1; })) << "the value is offered";
  // Meaningful only after the wait above; before it, the flag could be false merely because the
  // thread had not started.
  EXPECT_FALSE(sent) << "a hand-over must wait for a receiver";
  EXPECT_EQ(ch.Recv(), 7);
  sender.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(ch.Size(), 0u);
}

TEST(Channel, BufferedKeepsOrderAndAFullOneRefusesAStoppedSend) {
  Channel<int> ch(2);
  EXPECT_TRUE(ch.Send(1));
  EXPECT_TRUE(ch.Send(2));
  std::stop_source stop;
  stop.request_stop();
  // The stop was requested beforehand, so this call returns instead of blocking the only thread
  // that could make room.
  EXPECT_FALSE(ch.Send(3, stop.get_token())) << "no room, and the sender gave up";
  EXPECT_EQ(ch.Size(), 2u) << "a send that was stopped leaves nothing behind";
  EXPECT_EQ(ch.Recv(), 1);
  EXPECT_EQ(ch.Recv(), 2);
  EXPECT_EQ(ch.TryRecv(), std::nullopt);
}

TEST(Channel, StoppedHandOverIsWithdrawn) {
  Channel<int> ch;
  std::stop_source stop;
  std::jthread sender([&] { EXPECT_FALSE(ch.Send(1, stop.get_token())); });
  ASSERT_TRUE(Eventually([&] { return ch.Size() == 1; })) << "the value is offered";
  stop.request_stop();
  sender.join();
  EXPECT_EQ(ch.TryRecv(), std::nullopt);
}

TEST(Channel, RecvEndsOnStopAndOnClose) {
  Channel<int> ch(1);
  std::stop_source stop;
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
  std::jthread sender([&] { EXPECT_FALSE(ch.Send(1)); });
  ASSERT_TRUE(Eventually([&] { return ch.Size() == 1; })) << "the value is offered";
  ch.Close();
  sender.join();
  EXPECT_EQ(ch.Size(), 0u);
}

}  // namespace
}  // namespace orvane
