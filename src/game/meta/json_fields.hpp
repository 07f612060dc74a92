// Decoding helpers shared by the metadata records: a missing or null key
// leaves the field as it was, unknown keys are ignored, and a value of the
// wrong type fails the decoding of the whole document.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace orvane::meta {

template <class T>
void readKey(const nlohmann::json& j, const char* key, T& field) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  it->get_to(field);
}

// Records decode from objects only (null leaves them empty).
inline bool expectObject(const nlohmann::json& j, std::string_view record) {
  if (j.is_null()) return false;
  if (!j.is_object()) throw std::invalid_argument(fmt::format("{} must be an object", record));
  return true;
}

// Decodes a JSON document into a record.
template <class T>
Result<T> DecodeJSON(std::string_view text) {
  try {
    T value{};
    nlohmann::json::parse(text).get_to(value);
    return value;
  } catch (const std::exception& e) {
    return Fail("{}", e.what());
  }
}

}  // namespace orvane::meta
