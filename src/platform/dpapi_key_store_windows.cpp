// The protection key kept in a file of the user's, sealed by DPAPI: only the
// same user on the same machine (or a roaming profile of theirs) unseals it.
#include <windows.h>
// After windows.h, which it needs.
#include <dpapi.h>

#include <system_error>

#include "platform/atomic_file.hpp"
#include "platform/data_protection.hpp"
#include "platform/windows_error.hpp"

namespace orvane::platform {

namespace {
constexpr std::string_view kKeyFileName = "sess.key";

// The blob points into `bytes` without copying, so the string must outlive it and stay unchanged.
// The const_cast only satisfies the structure's type; DPAPI reads its input.
DATA_BLOB blobOf(const std::string& bytes) {
  return {static_cast<DWORD>(bytes.size()),
          reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

// Takes over what DPAPI allocated.
std::string takeBlob(DATA_BLOB& blob) {
  // Copied by length, since key bytes may contain zeros. The copy must come before the wipe and
  // the free below.
  std::string bytes(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
  ::SecureZeroMemory(blob.pbData, blob.cbData);
  ::LocalFree(blob.pbData);
  return bytes;
}

class DpapiKeyStore : public KeyStore {
 public:
  explicit DpapiKeyStore(std::filesystem::path file) : file_(std::move(file)) {}

  // Tells three cases apart: no file gives an empty optional, an unreadable file gives
  // KeyStoreUnavailable, and a file that DPAPI rejects gives an error without that payload being
  // added here.
  Result<std::optional<std::string>> Lookup() override {
    std::error_code ec;
    // When the check itself fails, `ec` is set and the code goes on to the read, so an unknown
    // state is not taken for "no key yet".
    if (!std::filesystem::exists(file_, ec) && !ec) return std::optional<std::string>{};
    auto sealed = ReadWholeFile(file_);
    if (!sealed) {
      return Fail(Errorf("dpapi: unable to read {}", file_.string()).With(KeyStoreUnavailable{}));
    }
    DATA_BLOB in = blobOf(*sealed), out{};
    // CRYPTPROTECT_UI_FORBIDDEN makes the call fail where it would otherwise show a prompt.
    if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                              &out)) {
      const Error cause = LastWindowsError("unseal", file_.string());
      return Fail(Wrap(cause, "dpapi: the stored key cannot be unsealed: {}", cause));
    }
    return std::optional<std::string>(takeBlob(out));
  }

  Result<> Store(const std::string& key) override {
    // Sealing comes before any write, so a failure here leaves the earlier key file as it was.
    DATA_BLOB in = blobOf(key), out{};
    if (!::CryptProtectData(&in, L"Orvane session key", nullptr, nullptr, nullptr,
                            CRYPTPROTECT_UI_FORBIDDEN, &out)) {
      return Fail(LastWindowsError("dpapi: seal", "the session key").With(KeyStoreUnavailable{}));
    }
    const std::string sealed = takeBlob(out);
    return ReplaceFileAtomically(file_, sealed, 0600);
  }

 private:
  std::filesystem::path file_;
};
}  // namespace

// Only builds the path; the file is first touched by Lookup or Store.
std::shared_ptr<KeyStore> UserKeyStore(const std::filesystem::path& folder) {
  return std::make_shared<DpapiKeyStore>(folder / kKeyFileName);
}

}  // namespace orvane::platform
