// Captures every log line written while it lives.
#pragma once

#include <spdlog/sinks/base_sink.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvane::test {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> Lines() const;  // "level: message"
  bool Contains(std::string_view text) const;
  std::string All() const;

 private:
  class Sink;
  std::shared_ptr<Sink> sink_;
};

}  // namespace orvane::test
