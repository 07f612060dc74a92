/*
 * Makes a folder with a random name under the system's temporary folder for as long as a TempDir
 * lives, and gives tests small helpers to read, write and inspect files. The constructor settles
 * path_, which operator/ and the destructor then build on. Clean-up reports through error codes
 * that are dropped, since an exception leaving a destructor would end the whole test run.
 */
#include "support/temp_dir.hpp"

#include <fmt/format.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/text_encoding.hpp"

namespace orvane::test {

// A new name until one is free: creating a folder fails when it exists.
TempDir::TempDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate = std::filesystem::temp_directory_path() /
                           fmt::format("orvane-test-{:08x}{:08x}", random(), random());
    std::error_code ec;
    // False means either that the name is taken or that creating failed, and both lead to another
    // random name.
    if (std::filesystem::create_directory(candidate, ec)) {
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all, ec);
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("unable to make a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Without the owner's rights on the folder, which a test may have taken away, remove_all could
  // not list or empty it.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::operator/(std::string_view name) const {
  return path_ / platform::PathFromUtf8(name);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

bool IsExecutable(const std::filesystem::path& path) {
  std::error_code ec;
  const auto permissions = std::filesystem::status(path, ec).permissions();
  return !ec && (permissions & std::filesystem::perms::owner_exec) != std::filesystem::perms::none;
}

}  // namespace orvane::test
