/*
 * Holds the non-template part of JSON reading: the plain value readers, the start of a Fields
 * chain and the parser, all of which report failure as a Result.
 */
#include "util/json_read.hpp"

namespace orvane::json {

Error TypeError(const nlohmann::json& value, std::string_view wanted) {
  return Errorf("expected {}, got {}", wanted, value.type_name());
}

Result<> ReadJSON(const nlohmann::json& value, std::string& out) {
  if (!value.is_string()) return Fail(TypeError(value, "a text"));
  out = value.get<std::string>();
  return {};
}

Result<> ReadJSON(const nlohmann::json& value, bool& out) {
  if (!value.is_boolean()) return Fail(TypeError(value, "a boolean"));
  out = value.get<bool>();
  return {};
}

Result<> ReadJSON(const nlohmann::json& value, nlohmann::json& out) {
  out = value;
  return {};
}

// Keeps a reference, so the value must outlive this object. An error set here makes the later
// Optional and Required calls do nothing.
Fields::Fields(const nlohmann::json& value, std::string_view what) : object_(value) {
  if (!value.is_object()) result_ = Fail("{} is not an object", what);
}

Result<nlohmann::json> Parse(std::string_view text) {
  try {
    // The parser throws on bad input; the catch turns that into an error value.
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return Fail("{}", e.what());
  }
}

}  // namespace orvane::json
