/*
 * Registers a sink with the logger for the lifetime of the capture and keeps each message as text.
 * Lines() copies the list, and the other readers build on that copy.
 */
#include "support/log_capture.hpp"

#include "util/log.hpp"

namespace orvane::test {

class LogCapture::Sink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 protected:
  // The base sink calls this with `mutex_` held, the same mutex Lines() takes, so no second lock
  // belongs here.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    lines_.push_back(fmt::format("{}: {}", spdlog::level::to_string_view(msg.level),
                                 std::string_view(msg.payload.data(), msg.payload.size())));
  }
  void flush_() override {}

 private:
  std::vector<std::string> lines_;
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
  // The lowest level, so that trace and debug messages reach the sink.
  log::SetLevel(spdlog::level::trace);
  log::AddSink(sink_);
}

LogCapture::~LogCapture() {
  log::RemoveSink(sink_);
}

std::vector<std::string> LogCapture::Lines() const {
  return sink_->Lines();
}

std::string LogCapture::All() const {
  std::string all;
  for (const auto& line : Lines()) all += line + "\n";
  return all;
}

// Searches the joined text, so level prefixes such as "info: " can match too.
bool LogCapture::Contains(std::string_view text) const {
  return All().find(text) != std::string::npos;
}

}  // namespace orvane::test
