// Requests with large bodies made as they are sent, and the process's peak
// memory, for tests that show a server refuses a body without holding it.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <string>

#include "platform/process_memory.hpp"

namespace orvane::test {

// POSTs `size` filler bytes to http://127.0.0.1:<port><path>.
inline httplib::Result PostGenerated(int port, const std::string& path, std::size_t size,
                                     const httplib::Headers& headers = {}) {
  httplib::Client client("127.0.0.1", port);
  client.set_write_timeout(30, 0);
  client.set_read_timeout(30, 0);
  return client.Post(
      path.c_str(), headers, size,
      [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        const std::string pass(std::min<std::size_t>(length, 64 * 1024),
                               static_cast<char>('a' + offset % 26));
        return sink.write(pass.data(), pass.size());
      },
      "application/octet-stream");
}

// The process's peak resident memory so far, in KiB.
inline long PeakRssKiB() {
  return static_cast<long>(platform::PeakResidentMemoryKiB());
}

}  // namespace orvane::test
