// Reading JSON into values under one rule: a missing (or null) optional key is
// fine, while a present key of the wrong type, a number outside its field's
// range and a missing required key are errors that name the key.
//
// A record takes part by declaring, beside its type,
//   Result<> ReadJSON(const nlohmann::json& value, Record& out);
// which is found by argument-dependent lookup, usually written with Fields.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "util/error.hpp"

namespace orvane::json {

// "expected <wanted>, got <the value's type>".
Error TypeError(const nlohmann::json& value, std::string_view wanted);

Result<> ReadJSON(const nlohmann::json& value, std::string& out);
Result<> ReadJSON(const nlohmann::json& value, bool& out);
Result<> ReadJSON(const nlohmann::json& value, nlohmann::json& out);

// Integers must be whole and inside the type's range; a float with a whole
// value (2.0) is read as that integer.
template <std::integral T>
requires(!std::same_as<T, bool>) Result<> ReadJSON(const nlohmann::json& value, T& out);
template <class T>
Result<> ReadJSON(const nlohmann::json& value, std::vector<T>& out);
template <class T>
Result<> ReadJSON(const nlohmann::json& value, std::map<std::string, T>& out);
template <class T>
Result<> ReadJSON(const nlohmann::json& value, std::unordered_map<std::string, T>& out);
// The value is read into a present optional.
template <class T>
Result<> ReadJSON(const nlohmann::json& value, std::optional<T>& out);

// The value of `key` in `object`, when it is there and not null.
template <class T>
Result<std::optional<T>> Optional(const nlohmann::json& object, std::string_view key);
// The value of `key` in `object`; missing or null is an error.
template <class T>
Result<T> Required(const nlohmann::json& object, std::string_view key);

// Reads the keys of one object into fields and keeps the first error; a field
// whose optional key is missing keeps the value it had.
class Fields {
 public:
  // `what` names the object when the value is not one ("library is not an object").
  Fields(const nlohmann::json& value, std::string_view what);

  template <class T>
  Fields& Optional(std::string_view key, T& field) {
    if (!result_) return *this;
    auto read = json::Optional<T>(object_, key);
    if (!read) {
      result_ = Fail(read.error());
    } else if (*read) {
      field = std::move(**read);
    }
    return *this;
  }

  template <class T>
  Fields& Required(std::string_view key, T& field) {
    if (!result_) return *this;
    auto read = json::Required<T>(object_, key);
    if (!read) {
      result_ = Fail(read.error());
    } else {
      field = std::move(*read);
    }
    return *this;
  }

  Result<> Done() const { return result_; }

 private:
  const nlohmann::json& object_;
  Result<> result_;
};

// Parses one JSON document and reads it into a T.
template <class T>
Result<T> Decode(std::string_view text);

// Parses one JSON document; the parser's message on failure.
Result<nlohmann::json> Parse(std::string_view text);

// --- templates ---

template <std::integral T>
requires(!std::same_as<T, bool>) Result<> ReadJSON(const nlohmann::json& value, T& out) {
  using Limits = std::numeric_limits<T>;
  if (value.is_number_unsigned()) {
    if (const auto n = value.get<std::uint64_t>(); std::in_range<T>(n)) {
      out = static_cast<T>(n);
      return {};
    }
  } else if (value.is_number_integer()) {
    if (const auto n = value.get<std::int64_t>(); std::in_range<T>(n)) {
      out = static_cast<T>(n);
      return {};
    }
  } else if (value.is_number_float()) {
    const double d = value.get<double>();
    if (std::trunc(d) != d) return Fail("{} is not a whole number", value.dump());
    // Both bounds are powers of two, so the doubles hold them exactly.
    const double below = static_cast<double>(Limits::min());
    const double above = static_cast<double>(Limits::max()) + 1.0;
    if (d >= below && d < above) {
      out = static_cast<T>(d);
      return {};
    }
  } else {
    return Fail(TypeError(value, "an integer"));
  }
  return Fail("{} is outside {}..{}", value.dump(), Limits::min(), Limits::max());
}

template <class T>
Result<> ReadJSON(const nlohmann::json& value, std::vector<T>& out) {
  if (!value.is_array()) return Fail(TypeError(value, "a list"));
  std::vector<T> items(value.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (auto read = ReadJSON(value[i], items[i]); !read)
      return Fail(Wrap(read.error(), "[{}]: {}", i, read.error()));
  }
  out = std::move(items);
  return {};
}

template <class T>
Result<> ReadJSON(const nlohmann::json& value, std::map<std::string, T>& out) {
  if (!value.is_object()) return Fail(TypeError(value, "an object"));
  std::map<std::string, T> items;
  for (const auto& [key, item] : value.items()) {
    if (auto read = ReadJSON(item, items[key]); !read)
      return Fail(Wrap(read.error(), "\"{}\": {}", key, read.error()));
  }
  out = std::move(items);
  return {};
}

template <class T>
Result<> ReadJSON(const nlohmann::json& value, std::unordered_map<std::string, T>& out) {
  if (!value.is_object()) return Fail(TypeError(value, "an object"));
  std::unordered_map<std::string, T> items;
  items.reserve(value.size());
  for (const auto& [key, item] : value.items()) {
    if (auto read = ReadJSON(item, items[key]); !read)
      return Fail(Wrap(read.error(), "\"{}\": {}", key, read.error()));
  }
  out = std::move(items);
  return {};
}

template <class T>
Result<> ReadJSON(const nlohmann::json& value, std::optional<T>& out) {
  T item{};
  if (auto read = ReadJSON(value, item); !read) return read;
  out = std::move(item);
  return {};
}

template <class T>
Result<std::optional<T>> Optional(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return Fail(TypeError(object, "an object"));
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<T>();
  T value{};
  if (auto read = ReadJSON(*it, value); !read)
    return Fail(Wrap(read.error(), "\"{}\": {}", key, read.error()));
  return std::optional<T>(std::move(value));
}

template <class T>
Result<T> Required(const nlohmann::json& object, std::string_view key) {
  auto read = Optional<T>(object, key);
  if (!read) return Fail(read.error());
  if (!*read) return Fail("\"{}\" is missing", key);
  return std::move(**read);
}

template <class T>
Result<T> Decode(std::string_view text) {
  auto parsed = Parse(text);
  if (!parsed) return Fail(parsed.error());
  T value{};
  if (auto read = ReadJSON(*parsed, value); !read) return Fail(read.error());
  return value;
}

}  // namespace orvane::json
