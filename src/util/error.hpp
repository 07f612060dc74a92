// Error values that carry their full text, the error they wrap and, optionally,
// a typed payload that callers find through any number of wrapping layers.
#pragma once

#include <fmt/format.h>

#include <any>
#include <memory>
#include <string>
#include <tl/expected.hpp>
#include <utility>
#include <vector>

namespace orvane {

class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}

  const std::string& Message() const { return message_; }
  const Error* Cause() const { return cause_.get(); }

  // Attaches a typed value (an HTTP status, a cancellation marker, ...),
  // replacing one of the same type; values of other types stay, so a system
  // error keeps its code when a caller marks it further.
  template <class T>
  Error&& With(T payload) && {
    for (auto& held : payloads_) {
      if (std::any_cast<T>(&held) != nullptr) {
        held = std::move(payload);
        return std::move(*this);
      }
    }
    payloads_.emplace_back(std::move(payload));
    return std::move(*this);
  }

  // The first payload of type T on this error or any error it wraps.
  template <class T>
  const T* Find() const {
    for (const Error* e = this; e != nullptr; e = e->cause_.get()) {
      for (const auto& held : e->payloads_) {
        if (const T* p = std::any_cast<T>(&held)) return p;
      }
    }
    return nullptr;
  }

  template <class T>
  bool Is() const {
    return Find<T>() != nullptr;
  }

  // An error with the given text that wraps `cause`.
  static Error Wrapping(const Error& cause, std::string message) {
    Error e(std::move(message));
    e.cause_ = std::make_shared<const Error>(cause);
    return e;
  }

 private:
  std::string message_;
  std::shared_ptr<const Error> cause_;
  std::vector<std::any> payloads_;
};

// Formats a message and records `cause` as the wrapped error; the format
// usually inserts the cause's text itself ("unable to save session: {}").
template <class... Args>
Error Wrap(const Error& cause, fmt::format_string<Args...> format, Args&&... args) {
  return Error::Wrapping(cause, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
Error Errorf(fmt::format_string<Args...> format, Args&&... args) {
  return Error(fmt::format(format, std::forward<Args>(args)...));
}

// Payload markers for the two ways a context ends.
struct Canceled {};
struct DeadlineExceeded {};

template <class T = void>
using Result = tl::expected<T, Error>;

inline tl::unexpected<Error> Fail(Error e) {
  return tl::unexpected<Error>(std::move(e));
}

template <class... Args>
tl::unexpected<Error> Fail(fmt::format_string<Args...> format, Args&&... args) {
  return tl::unexpected<Error>(Errorf(format, std::forward<Args>(args)...));
}

}  // namespace orvane

template <>
struct fmt::formatter<orvane::Error> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const orvane::Error& e, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(e.Message(), ctx);
  }
};
