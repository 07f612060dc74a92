/*
 * Appends response bytes to a string, or writes and flushes them to an open file.
 */
#include "net/byte_sink.hpp"

#include <cerrno>
#include <system_error>

#include "platform/system_error.hpp"

namespace orvane::net {

Result<> StringSink::Write(std::string_view bytes) {
  out_.append(bytes);
  return {};
}

Result<> FileSink::Write(std::string_view bytes) {
  if (bytes.empty()) return {};
  // Cleared so that a failure which sets no code is reported as EIO, not as some earlier call's
  // error.
  errno = 0;
  const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file_);
  if (written == bytes.size() && std::fflush(file_) == 0) return {};
  const int code = errno != 0 ? errno : EIO;
  const std::error_code error(code, std::generic_category());
  return Fail(Errorf("write: {}", error.message()).With(platform::SystemCode{error}));
}

}  // namespace orvane::net
