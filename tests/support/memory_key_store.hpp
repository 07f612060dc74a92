// A key store held in memory, for tests. It can be made unreachable (no
// Secret Service) or locked (a locked store shows no key and takes none).
#pragma once

#include "platform/data_protection.hpp"

namespace orvane::test {

class MemoryKeyStore : public platform::KeyStore {
 public:
  enum class Mode { Open, Unreachable, Locked };

  explicit MemoryKeyStore(bool reachable = true)
      : mode_(reachable ? Mode::Open : Mode::Unreachable) {}

  void Set(Mode mode) { mode_ = mode; }

  Result<std::optional<std::string>> Lookup() override {
    if (mode_ == Mode::Unreachable) return Fail(unavailable());
    if (mode_ == Mode::Locked) return std::optional<std::string>{};
    return key_;
  }
  Result<> Store(const std::string& key) override {
    if (mode_ != Mode::Open) return Fail(unavailable());
    key_ = key;
    return {};
  }

 private:
  static Error unavailable() {
    return Error("no secret service").With(platform::KeyStoreUnavailable{});
  }

  Mode mode_;
  std::optional<std::string> key_;
};

}  // namespace orvane::test
