// A record to decode one JSON value into, whatever its type, so that request
// and download helpers need no template of their own.
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <istream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "util/error.hpp"
#include "util/json_read.hpp"

namespace orvane::net {

class JsonTarget {
 public:
  // No record: decoding fails.
  JsonTarget() = default;
  JsonTarget(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): "no record"

  // Decodes into `record` through its ReadJSON (util/json_read.hpp).
  template <class T>
  requires(!std::same_as<std::remove_cvref_t<T>, JsonTarget> && !std::is_const_v<T>) JsonTarget(
      T& record)  // NOLINT(google-explicit-constructor): a record reads best at call sites
      : assign_([&record](const nlohmann::json& j) {
          using json::ReadJSON;  // the record's own, found by its namespace
          return ReadJSON(j, record);
        }) {}

  explicit operator bool() const { return static_cast<bool>(assign_); }

  // Decodes `text`, which holds one JSON value; as Decode of a stream when
  // something follows it.
  Result<> Decode(std::string_view text) const {
    if (!assign_) return Fail("no record to decode into");
    // Parsing from memory is several times faster than through a stream.
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) {
      std::istringstream stream{std::string(text)};
      return Decode(stream);
    }
    return assign_(value);
  }

  // Reads exactly one JSON value from the start of `in`; what follows it is
  // left unread.
  Result<> Decode(std::istream& in) const {
    if (!assign_) return Fail("no record to decode into");
    nlohmann::json value;
    try {
      in >> value;
    } catch (const nlohmann::json::exception& e) {
      return Fail("{}", e.what());
    }
    return assign_(value);
  }

 private:
  std::function<Result<>(const nlohmann::json&)> assign_;
};

}  // namespace orvane::net
