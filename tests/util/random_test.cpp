// A generator that fails must never yield a secret: every random value of a
// sign-in attempt and of the bridge comes out as an error instead.
#define OPENSSL_SUPPRESS_DEPRECATED  // RAND_METHOD is the way to make the generator fail
#include "util/random.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/rand.h>

#include <array>

#include "auth/pkce.hpp"

namespace orvane {
namespace {

using ::testing::HasSubstr;

int failingBytes(unsigned char*, int) {
  return 0;
}
int failingStatus() {
  return 0;
}

// Replaces the process's generator with one that always fails while in scope.
class FailingGenerator {
 public:
  FailingGenerator() {
    method_.bytes = failingBytes;
    method_.pseudorand = failingBytes;
    method_.status = failingStatus;
    RAND_set_rand_method(&method_);
  }
  ~FailingGenerator() { RAND_set_rand_method(nullptr); }

 private:
  RAND_METHOD method_{};
};

TEST(Random, GivesFreshBytesAndFailsWhenTheGeneratorDoes) {
  auto first = RandomHex(16), second = RandomHex(16);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->size(), 32u);
  EXPECT_NE(*first, *second);

  FailingGenerator failing;
  std::array<unsigned char, 32> bytes{};
  auto filled = FillRandom(bytes);
  ASSERT_FALSE(filled);
  EXPECT_EQ(filled.error().Message(), "no random bytes available");
  EXPECT_FALSE(RandomHex(16));
  for (auto value : {auth::GenerateStateValue(), auth::GenerateCodeVerifier()}) {
    ASSERT_FALSE(value);
    EXPECT_THAT(value.error().Message(), HasSubstr("no random bytes available"));
  }
}

}  // namespace
}  // namespace orvane
