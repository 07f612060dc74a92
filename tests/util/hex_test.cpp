/*
 * Converts bytes to lowercase hex and back, and checks the exact message for refused text.
 */
#include "util/hex.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(Hex, BytesRoundTripInEitherLetterCase) {
  // The length is explicit because the first byte is zero and would end a C string.
  const std::string bytes("\x00\x7f\x80\xff\x1a", 5);
  EXPECT_EQ(ToHex(bytes), "007f80ff1a");
  EXPECT_EQ(FromHex("007f80ff1a").value(), bytes);
  EXPECT_EQ(FromHex("007F80FF1A").value(), bytes);
  EXPECT_EQ(FromHex("").value(), "");
}

TEST(Hex, RefusesWhatIsNotAnEvenRunOfDigits) {
  struct Case {
    const char* text;
    const char* error;
  };
  // A lone "g" is both odd in length and invalid; the bad digit is what gets reported.
  for (const Case& c : {Case{"abc", "odd length hex string"}, Case{"0g", "invalid hex byte: 'g'"},
                        Case{"g", "invalid hex byte: 'g'"}, Case{"00 1", "invalid hex byte: ' '"},
                        Case{"0x00", "invalid hex byte: 'x'"}}) {
    auto bytes = FromHex(c.text);
    ASSERT_FALSE(bytes) << c.text;
    EXPECT_EQ(bytes.error().Message(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace orvane
