// Places that take the raw bytes of a response body.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace orvane::net {

// Accepts bytes in passes; an error ends the copy.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual Result<> Write(std::string_view bytes) = 0;
};

// Appends to a string the caller owns.
class StringSink : public ByteSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  Result<> Write(std::string_view bytes) override;

 private:
  std::string& out_;
};

// Writes to an open file the caller owns (and closes). Every pass reaches the
// operating system before Write returns.
class FileSink : public ByteSink {
 public:
  explicit FileSink(std::FILE* file) : file_(file) {}
  Result<> Write(std::string_view bytes) override;

 private:
  std::FILE* file_;
};

}  // namespace orvane::net
