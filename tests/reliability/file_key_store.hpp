// A key store kept in a file, so that a test and the child processes it
// starts protect the session file with the same key (tests only: the key is
// stored in the clear beside the data).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/data_protection.hpp"

namespace orvane::reliability {

class FileKeyStore : public platform::KeyStore {
 public:
  explicit FileKeyStore(std::filesystem::path file) : file_(std::move(file)) {}

  Result<std::optional<std::string>> Lookup() override {
    std::ifstream in(file_, std::ios::binary);
    if (!in) return std::optional<std::string>();
    return std::optional<std::string>(std::string{std::istreambuf_iterator<char>(in), {}});
  }
  Result<> Store(const std::string& key) override {
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out << key;
    if (!out.flush()) return Fail("unable to store the key in {}", file_.string());
    return {};
  }

 private:
  std::filesystem::path file_;
};

}  // namespace orvane::reliability
