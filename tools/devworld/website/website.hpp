// The community website of the demo world: the news page and its images.
#pragma once

#include <httplib.h>

#include <memory>
#include <thread>

namespace orvane::devworld {

class Website {
 public:
  // Listens on a free port of 127.0.0.1.
  Website();
  ~Website();
  int Port() const { return port_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace orvane::devworld
