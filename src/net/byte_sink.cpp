/*
 * Passes bytes on to a caller's string or open file.
 */
#include "net/byte_sink.hpp"

#include <cerrno>
#include <cstring>

namespace orvane::net {

Result<> StringSink::Write(std::string_view bytes) {
  out_.append(bytes);
  return {};
}

Result<> FileSink::Write(std::string_view bytes) {
  if (bytes.empty()) return {};
  // Cleared so that an old error is not reported; if the failed call sets none, EIO stands in.
  errno = 0;
  const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file_);
  if (written == bytes.size() && std::fflush(file_) == 0) return {};
  const int code = errno != 0 ? errno : EIO;
  return Fail("write: {}", std::strerror(code));
}

}  // namespace orvane::net
