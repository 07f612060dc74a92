/*
 * Decodes small JSON documents into structs and compares either the values or the exact error
 * text. Decode parses the text, then a ReadJSON overload names each key as required or optional in
 * a Fields chain, and Done yields the result. List elements go through the overload for their own
 * type, so an error gathers its path on the way out, as in "parts": [1]: "on".
 */
#include "util/json_read.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace orvane::json {
namespace {

struct Part {
  bool on = false;
};

// The label given to Fields appears when the value is not an object, as in "part is not an
// object".
Result<> ReadJSON(const nlohmann::json& value, Part& out) {
  return Fields(value, "part").Required("on", out.on).Done();
}

// The three integer widths give each number its own range to be checked against.
struct Sample {
  std::string name;
  std::int32_t size = 7;  // kept when the document lacks it
  std::int64_t total = 0;
  std::uint8_t small = 0;
  std::vector<Part> parts;
};

Result<> ReadJSON(const nlohmann::json& value, Sample& out) {
  return Fields(value, "sample")
      .Required("name", out.name)
      .Optional("size", out.size)
      .Optional("total", out.total)
      .Optional("small", out.small)
      .Optional("parts", out.parts)
      .Done();
}

TEST(JsonRead, OneRuleForMissingWrongTypedAndOutOfRangeKeys) {
  struct Case {
    const char* json;
    const char* error;  // nullptr: read
    // Must match the default in Sample, so that rows without a size expect it untouched.
    std::int32_t size = 7;
  };
  const Case cases[] = {
      {R"({"name":"a"})", nullptr},
      {R"({"name":"a","size":null,"unknown":[1]})", nullptr},
      {R"({"name":"a","size":4.0})", nullptr, 4},
      {R"({"name":"a","size":-2147483648})", nullptr, -2147483648},
      {R"({"name":"a","total":9223372036854775807,"small":255})", nullptr},
      {R"({"name":"a","parts":[{"on":true},{"on":false}]})", nullptr},
      {"{}", R"("name" is missing)"},
      {R"({"name":null})", R"("name" is missing)"},
      {R"({"name":5})", R"("name": expected a text, got number)"},
      {R"({"name":"a","size":"5"})", R"("size": expected an integer, got string)"},
      {R"({"name":"a","size":2.5})", R"("size": 2.5 is not a whole number)"},
      {R"({"name":"a","size":1e300})", R"("size": 1e+300 is outside -2147483648..2147483647)"},
      {R"({"name":"a","size":-1e300})", R"("size": -1e+300 is outside -2147483648..2147483647)"},
      {R"({"name":"a","size":2147483648})",
       R"("size": 2147483648 is outside -2147483648..2147483647)"},
      {R"({"name":"a","total":9223372036854775808})",
       R"("total": 9223372036854775808 is outside -9223372036854775808..9223372036854775807)"},
      {R"({"name":"a","total":9.3e18})",
       R"("total": 9.3e+18 is outside -9223372036854775808..9223372036854775807)"},
      {R"({"name":"a","small":256})", R"("small": 256 is outside 0..255)"},
      {R"({"name":"a","small":-1})", R"("small": -1 is outside 0..255)"},
      {R"({"name":"a","parts":[{"on":true},{"on":1}]})",
       R"("parts": [1]: "on": expected a boolean, got number)"},
      {R"({"name":"a","parts":[{}]})", R"("parts": [0]: "on" is missing)"},
      {R"({"name":"a","parts":{}})", R"("parts": expected a list, got object)"},
      {R"({"name":"a","parts":[null]})", R"("parts": [0]: part is not an object)"},
      {"[]", "sample is not an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto read = Decode<Sample>(c.json);
    // Rows that read well compare only the size; the other fields are checked in the next test.
    if (c.error == nullptr) {
      ASSERT_TRUE(read) << read.error().Message();
      EXPECT_EQ(read->size, c.size);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().Message(), c.error);
    }
  }
}

// Covers what the table leaves out: that every field, including each list element in order, gets
// its value.
TEST(JsonRead, ReadValuesArriveWhole) {
  auto read =
      Decode<Sample>(R"({"name":"n","total":-5,"small":3,"parts":[{"on":true},{"on":false}]})");
  ASSERT_TRUE(read) << read.error().Message();
  EXPECT_EQ(read->name, "n");
  EXPECT_EQ(read->total, -5);
  EXPECT_EQ(read->small, 3);
  ASSERT_EQ(read->parts.size(), 2u);
  EXPECT_TRUE(read->parts[0].on);
  EXPECT_FALSE(read->parts[1].on);
}

TEST(JsonRead, SingleKeysAndBrokenDocuments) {
  const auto object = nlohmann::json::parse(R"({"a":"x","n":null,"b":true})");
  // Optional has two layers: the outer result fails on a wrong type, and the inner optional is
  // empty when the key is absent or null.
  EXPECT_EQ(Optional<std::string>(object, "a").value(), "x");
  EXPECT_EQ(Optional<std::string>(object, "n").value(), std::nullopt);
  EXPECT_EQ(Optional<std::string>(object, "z").value(), std::nullopt);
  EXPECT_EQ(Optional<std::string>(object, "b").error().Message(),
            R"("b": expected a text, got boolean)");
  EXPECT_EQ(Required<bool>(object, "b").value(), true);
  EXPECT_EQ(Required<bool>(object, "n").error().Message(), R"("n" is missing)");
  EXPECT_EQ(Required<bool>(nlohmann::json::array(), "b").error().Message(),
            "expected an object, got array");

  // Malformed text comes back as an error instead of an exception. Only a fragment is matched,
  // since the rest of the message is the parser's own wording.
  auto broken = Decode<Sample>("{\"name\":");
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().Message().find("parse error"), std::string::npos);
}

}  // namespace
}  // namespace orvane::json
