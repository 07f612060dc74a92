// A key store held in memory, optionally unreachable, for tests.
#pragma once

#include "platform/data_protection.hpp"

namespace orvane::test {

class MemoryKeyStore : public platform::KeyStore {
 public:
  explicit MemoryKeyStore(bool reachable = true) : reachable_(reachable) {}

  Result<std::optional<std::string>> Lookup() override {
    if (!reachable_) return Fail(Error("no secret service").With(platform::KeyStoreUnavailable{}));
    return key_;
  }
  Result<> Store(const std::string& key) override {
    if (!reachable_) return Fail(Error("no secret service").With(platform::KeyStoreUnavailable{}));
    key_ = key;
    return {};
  }

 private:
  bool reachable_;
  std::optional<std::string> key_;
};

}  // namespace orvane::test
