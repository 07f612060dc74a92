// A SHA-1 computed over bytes handed in as they come.
#pragma once

#include <memory>
#include <string_view>

#include "net/download_info.hpp"

namespace orvane::net {

class Sha1Hasher {
 public:
  Sha1Hasher();
  ~Sha1Hasher();
  Sha1Hasher(Sha1Hasher&&) noexcept;
  Sha1Hasher& operator=(Sha1Hasher&&) noexcept;

  void Update(std::string_view bytes);
  // The digest of everything since construction or the last Reset.
  Sha1Digest Finish();
  void Reset();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace orvane::net
