#include "game/meta/hash_sha1.hpp"

#include <nlohmann/json.hpp>

#include "util/json_read.hpp"
#include "util/log.hpp"

namespace orvane::meta {

namespace {
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

Result<net::Sha1Digest> convertSha1(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 2);
  std::size_t i = 0;
  for (; i + 1 < text.size(); i += 2) {
    const int hi = hexValue(text[i]);
    const int lo = hexValue(text[i + 1]);
    if (hi < 0) return Fail("invalid hex byte: '{}'", text[i]);
    if (lo < 0) return Fail("invalid hex byte: '{}'", text[i + 1]);
    bytes.push_back(static_cast<char>(hi << 4 | lo));
  }
  if (i < text.size()) {
    if (hexValue(text[i]) < 0) return Fail("invalid hex byte: '{}'", text[i]);
    return Fail("odd length hex string");
  }
  if (bytes.size() != 20) return Fail("wrong sha1, must be 20 bytes");
  net::Sha1Digest digest{};
  for (std::size_t k = 0; k < digest.size(); ++k) digest[k] = static_cast<std::uint8_t>(bytes[k]);
  return digest;
}

HashSha1 HashSha1::FromDigest(const net::Sha1Digest& digest) {
  std::string text;
  text.reserve(40);
  for (auto b : digest) text += fmt::format("{:02x}", b);
  return HashSha1(std::move(text));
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

Result<> ReadJSON(const nlohmann::json& j, HashSha1& h) {
  std::string text;
  if (auto read = json::ReadJSON(j, text); !read) return read;
  h = HashSha1(std::move(text));
  return {};
}

}  // namespace orvane::meta
