/*
 * Makes a missing application folder, or checks that an existing path is a folder, with log::Fatal
 * as the way out on failure.
 */
#include <system_error>

#include "app/app.hpp"
#include "platform/file_system.hpp"
#include "util/log.hpp"

namespace orvane::app {

void MakeAppDir(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // A missing path also sets ec, so this case has to come before the general error test below.
  if (ec == std::errc::no_such_file_or_directory) {
    if (auto made = platform::MakeFolder(path, 0750); !made) {
      const auto* system = made.error().Find<platform::SystemCode>();
      log::Fatal("unable to create app dir: {}; {}",
                 system != nullptr ? system->code.message() : made.error().Message(),
                 path.string());
    }
    return;
  }
  if (ec) log::Fatal("app dir is not accesable: {}; {}", ec.message(), path.string());
  if (!std::filesystem::is_directory(status)) log::Fatal("app dir is not a dir");
}

}  // namespace orvane::app
