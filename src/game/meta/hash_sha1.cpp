/*
 * Converts SHA-1 digests between hexadecimal text, raw bytes and JSON. The text is kept as given
 * and is decoded only when the bytes are asked for.
 */
#include "game/meta/hash_sha1.hpp"

#include <nlohmann/json.hpp>

#include "util/hex.hpp"
#include "util/json_read.hpp"
#include "util/log.hpp"

namespace orvane::meta {

Result<net::Sha1Digest> convertSha1(std::string_view text) {
  // Every file of a version passes here: the right text costs no allocation.
  net::Sha1Digest digest{};
  if (DecodeHexInto(text, digest)) return digest;
  // Reached only when the text did not decode; a second try tells bad digits from a wrong length.
  // "abcd" is valid hex but gives two bytes.
  auto bytes = FromHex(text);
  if (!bytes) return Fail(bytes.error());
  return Fail("wrong sha1, must be 20 bytes");
}

HashSha1 HashSha1::FromDigest(const net::Sha1Digest& digest) {
  return HashSha1(
      ToHex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size())));
}

net::Sha1Digest HashSha1::Raw() const {
  auto digest = convertSha1(text_);
  if (!digest) {
    log::Warning("wrong SHA1 format: {}", text_);
    return net::Sha1Digest{};
  }
  return *digest;
}

void to_json(nlohmann::json& j, const HashSha1& h) {
  j = h.Text();
}

// The text is not checked as hex here; a malformed digest shows up in Raw. The target changes only
// after a successful read.
Result<> ReadJSON(const nlohmann::json& j, HashSha1& h) {
  std::string text;
  if (auto read = json::ReadJSON(j, text); !read) return read;
  h = HashSha1(std::move(text));
  return {};
}

}  // namespace orvane::meta
