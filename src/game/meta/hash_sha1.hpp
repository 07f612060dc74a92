// SHA-1 digests as the game's metadata writes them: 40 hexadecimal digits.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "net/download_info.hpp"
#include "util/error.hpp"

namespace orvane::meta {

// Decodes hexadecimal text (either letter case) into the 20 bytes of a SHA-1.
Result<net::Sha1Digest> convertSha1(std::string_view text);

// The hexadecimal SHA-1 text of a metadata record, kept as written.
class HashSha1 {
 public:
  HashSha1() = default;
  explicit HashSha1(std::string text) : text_(std::move(text)) {}
  // The lower-case text of a known digest.
  static HashSha1 FromDigest(const net::Sha1Digest& digest);

  const std::string& Text() const { return text_; }
  // The 20 bytes, or all zeros (logged as a warning) when the text is not a
  // SHA-1: the downloads then treat the checksum as unknown.
  net::Sha1Digest Raw() const;

  bool operator==(const HashSha1&) const = default;

 private:
  std::string text_;
};

void to_json(nlohmann::json& j, const HashSha1& h);
Result<> ReadJSON(const nlohmann::json& j, HashSha1& h);

}  // namespace orvane::meta
