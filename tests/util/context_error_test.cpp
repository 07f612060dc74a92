/*
 * Checks that typed payloads survive the wrapping of errors, and that cancellation and deadlines
 * travel down a tree of contexts and wake a blocked channel receive.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "util/channel.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;

struct HttpStatus {
  int code;
};

TEST(Error, PayloadIsFoundThroughWrapping) {
  Error inner = Error("bad status").With(HttpStatus{404});
  // The error is passed twice: the first argument carries its payloads on, the second puts its
  // text into the new message.
  Error middle = Wrap(inner, "unable to fetch: {}", inner);
  Error outer = Wrap(middle, "preparing '{}' failed: {}", "client", middle);
  EXPECT_EQ(outer.Message(), "preparing 'client' failed: unable to fetch: bad status");
  ASSERT_NE(outer.Find<HttpStatus>(), nullptr);
  EXPECT_EQ(outer.Find<HttpStatus>()->code, 404);
  EXPECT_FALSE(outer.Is<Canceled>());
  EXPECT_EQ(fmt::format("{}", outer), outer.Message());
}

TEST(Error, PayloadsOfDifferentTypesAreAllKept) {
  const Error marked = Error("open x: disk full").With(HttpStatus{1}).With(Canceled{});
  ASSERT_NE(marked.Find<HttpStatus>(), nullptr);
  EXPECT_TRUE(marked.Is<Canceled>());
  // The same type again replaces the first.
  const Error again = Error("x").With(HttpStatus{1}).With(HttpStatus{2});
  EXPECT_EQ(again.Find<HttpStatus>()->code, 2);
}

TEST(Context, CancelReachesChildrenNotParents) {
  auto root = Context::Background();
  auto child = root.WithCancel();
  auto grandchild = child.WithCancel();
  child.Cancel();
  EXPECT_TRUE(grandchild.StopToken().stop_requested());
  // The grandchild reports the cancellation of its parent as its own error.
  EXPECT_TRUE(grandchild.Err().error().Is<Canceled>());
  EXPECT_FALSE(root.Done());
}

TEST(Context, DeadlineStopsWaiters) {
  auto ctx = Context::Background().WithTimeout(30ms);
  Channel<int> ch;
  // Nothing is ever sent, so only the deadline can end this call; if the token did not fire, the
  // test would hang.
  EXPECT_EQ(ch.Recv(ctx.StopToken()), std::nullopt);
  ASSERT_TRUE(ctx.Done());
  EXPECT_TRUE(ctx.Err().error().Is<DeadlineExceeded>());
  // A child made after expiry takes over the parent's reason, not a plain cancellation.
  EXPECT_TRUE(ctx.WithCancel().Err().error().Is<DeadlineExceeded>());
}

}  // namespace
}  // namespace orvane
