#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "app/app.hpp"
#include "util/log.hpp"

namespace orvane::app {

void MakeAppDir(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT)
      log::Fatal("app dir is not accesable: {}; {}", std::strerror(errno), path.string());
    if (::mkdir(path.c_str(), 0750) != 0 || ::chmod(path.c_str(), 0750) != 0) {
      log::Fatal("unable to create app dir: {}; {}", std::strerror(errno), path.string());
    }
    return;
  }
  if (!S_ISDIR(st.st_mode)) log::Fatal("app dir is not a dir");
}

}  // namespace orvane::app
