/*
 * Checks that the IPv4 reader takes exactly four dotted decimal parts and nothing around them.
 */
#include "util/ipv4.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(IPv4, ReadsFourDecimalNumbersOfAByteEach) {
  using Octets = std::array<std::uint8_t, 4>;
  EXPECT_EQ(ParseIPv4("127.0.0.1"), (Octets{127, 0, 0, 1}));
  EXPECT_EQ(ParseIPv4("255.255.255.255"), (Octets{255, 255, 255, 255}));
  // Leading zeros do not mean octal, so 010 is 10, but a part of four digits is refused below.
  EXPECT_EQ(ParseIPv4("010.0.0.1"), (Octets{10, 0, 0, 1}));
  for (const char* text :
       {"", "1.2.3", "1.2.3.4.5", "1.2.3.256", "1.2.3.", ".1.2.3", "1..2.3", "1.2.3.4 ",
        "0001.2.3.4", "-1.2.3.4", "+1.2.3.4", "127.0.0.1.example", "0x7f.0.0.1", "localhost"}) {
    EXPECT_FALSE(ParseIPv4(text)) << text;
  }
}

}  // namespace
}  // namespace orvane
