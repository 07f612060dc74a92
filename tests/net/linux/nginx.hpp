// A real nginx serving a folder on a free loopback port, with its own
// configuration, logs and temporary folders under a private folder. Stopped
// (by its process id) when destroyed.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace orvane::test {

class Nginx {
 public:
  // Whether the nginx program is installed.
  static bool Available();

  Nginx(const std::filesystem::path& root, const std::filesystem::path& work);
  ~Nginx();
  Nginx(const Nginx&) = delete;
  Nginx& operator=(const Nginx&) = delete;

  std::string URL(const std::string& path) const;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace orvane::test
