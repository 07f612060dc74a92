/*
 * Keeps an OpenSSL digest context behind a pointer, so the header needs no OpenSSL include; after
 * Finish, Reset must come before more Update calls.
 */
#include "net/sha1.hpp"

#include <openssl/evp.h>

namespace orvane::net {

namespace {

const EVP_MD* sha1Algorithm() {
  // Looked up by name once and shared by every hasher; a local static is initialised
  // thread-safely.
  static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  return md;
}

}  // namespace

struct Sha1Hasher::State {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

Sha1Hasher::Sha1Hasher() : state_(std::make_unique<State>()) {
  Reset();
}
// Defaulted here, where State is complete, because unique_ptr needs the full type to delete it.
Sha1Hasher::~Sha1Hasher() = default;
Sha1Hasher::Sha1Hasher(Sha1Hasher&&) noexcept = default;
Sha1Hasher& Sha1Hasher::operator=(Sha1Hasher&&) noexcept = default;

void Sha1Hasher::Update(std::string_view bytes) {
  if (!bytes.empty()) EVP_DigestUpdate(state_->md.get(), bytes.data(), bytes.size());
}

Sha1Digest Sha1Hasher::Finish() {
  Sha1Digest digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->md.get(), digest.data(), &length);
  return digest;
}

void Sha1Hasher::Reset() {
  EVP_DigestInit_ex(state_->md.get(), sha1Algorithm(), nullptr);
}

}  // namespace orvane::net
