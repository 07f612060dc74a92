// libFuzzer target for the session file reader. The first byte picks the form:
//   0: the rest is the file as stored (plain JSON or protected bytes), read
//      through the whole load from a real file;
//   1: the rest is plain JSON that is protected first, then read back;
//   2: the rest is the file as stored, unprotected and decoded in memory.
// A file that decodes must survive being written and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "auth/session.hpp"
#include "fuzz_support.hpp"

using namespace orvane;

namespace {

// A fixed 32-byte key, so protected seeds made once stay readable.
class FixedKeyStore : public platform::KeyStore {
 public:
  Result<std::optional<std::string>> Lookup() override { return std::string(32, 'k'); }
  Result<> Store(const std::string&) override { return {}; }
};

platform::DataProtection& protection() {
  static platform::DataProtection p(std::make_shared<FixedKeyStore>());
  return p;
}

void checkRoundTrip(const auth::SessionData& data) {
  auto again = auth::DecodeSessionFile(auth::EncodeSessionFile(data));
  ORVANE_FUZZ_CHECK(again.has_value());
  ORVANE_FUZZ_CHECK(again->Profile == data.Profile);
  ORVANE_FUZZ_CHECK(again->FirstRun == data.FirstRun);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < 1) return 0;
  const std::string rest(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  switch (bytes[0] % 3) {
    case 0: {
      const auto dir = fuzz::FreshScratch();
      auto storage = std::make_shared<auth::SessionStorage>();
      storage->file = dir / "sess.json";
      storage->protection = std::shared_ptr<platform::DataProtection>(&protection(), [](auto*) {});
      std::ofstream(storage->file, std::ios::binary) << rest;
      auth::Session session(storage);
      ORVANE_FUZZ_CHECK(session.Load(Context::Background()).has_value());
      const auto data = session.Snapshot();
      // Either the file was read, or it was moved aside and this is a first run.
      if (std::filesystem::exists(dir / "sess.json.bad")) ORVANE_FUZZ_CHECK(data.FirstRun);
      checkRoundTrip(data);
      break;
    }
    case 1: {
      auto sealed = protection().Protect(rest);
      ORVANE_FUZZ_CHECK(sealed.has_value());
      auto opened = protection().Unprotect(*sealed);
      ORVANE_FUZZ_CHECK(opened.has_value() && *opened == rest);
      if (auto data = auth::DecodeSessionFile(*opened)) checkRoundTrip(*data);
      break;
    }
    default: {
      auto opened = protection().Unprotect(rest);
      if (!opened) return 0;
      if (auto data = auth::DecodeSessionFile(*opened)) checkRoundTrip(*data);
      break;
    }
  }
  return 0;
}
