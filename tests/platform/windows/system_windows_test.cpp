// The Windows answers about the machine and the user. Wine answers from its
// own prefix: its folders are a Windows account's, its version is the one
// winecfg sets (Windows 7 by default) and its languages follow LANG; a real
// account's folder redirection and language settings are not shown here.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <regex>

#include "platform/folders.hpp"
#include "platform/machine_memory.hpp"
#include "platform/os_version.hpp"
#include "platform/system_browser.hpp"
#include "platform/system_languages.hpp"
#include "platform/tls_roots.hpp"
#include "platform/traits.hpp"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;

TEST(WindowsSystem, ApplicationDataFoldersAndTheExecutable) {
  const auto cache = UserCacheDir().value();
  const auto config = UserConfigDir().value();
  EXPECT_TRUE(fs::is_directory(cache));
  EXPECT_TRUE(fs::is_directory(config));
  EXPECT_EQ(cache.filename(), "Local") << cache;
  EXPECT_EQ(config.filename(), "Roaming") << config;
  EXPECT_EQ(cache.parent_path(), config.parent_path()) << "both under AppData";

  const auto exe = ExecutablePath().value();
  EXPECT_TRUE(fs::is_regular_file(exe)) << exe;
  EXPECT_EQ(exe.extension(), ".exe");
}

TEST(WindowsSystem, VersionMemoryAndLanguages) {
  EXPECT_TRUE(std::regex_match(OsVersion(), std::regex(R"(\d+\.\d+)"))) << OsVersion();
  EXPECT_GT(MachineMemoryMB().value_or(0), 256);
  const auto languages = SystemLanguages();
  ASSERT_FALSE(languages.empty());
  for (const auto& tag : languages) {
    EXPECT_TRUE(std::regex_match(tag, std::regex(R"([A-Za-z][A-Za-z0-9-]*[A-Za-z0-9])"))) << tag;
  }
}

TEST(WindowsSystem, TheRunningProgramHasTheWindowsTraits) {
  const auto& current = PlatformTraits::Current();
  EXPECT_EQ(current.classPathSeparator, ";");
  EXPECT_EQ(current.javaProgram, "bin/java.exe");
  EXPECT_EQ(current.osName, "windows");
}

// Only the refusals: an accepted address would start Wine's browser stand-in.
TEST(WindowsSystem, OnlyWebAddressesAreHandedToTheBrowser) {
  for (const char* address : {"file:///C:/windows/notepad.exe", "C:\\windows\\notepad.exe",
                              "javascript:alert(1)", "ms-settings:", "", "httpx://a"}) {
    auto refused = OpenInSystemBrowser(address);
    ASSERT_FALSE(refused) << address;
    EXPECT_NE(refused.error().Message().find("only http and https"), std::string::npos);
  }
}

// Wine fills its ROOT store from the host's authorities, so the store is not
// empty here; Windows' own store and its updates are not shown.
TEST(WindowsSystem, RootCertificatesComeFromTheSystemStoreAsPem) {
  const std::string pem = SystemRootCertificates();
  std::unique_ptr<BIO, decltype(&BIO_free)> in(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  int certificates = 0;
  while (X509* certificate = PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr)) {
    ++certificates;
    X509_free(certificate);
  }
  EXPECT_GT(certificates, 0);
  int begins = 0;
  for (auto at = pem.find("-----BEGIN CERTIFICATE-----"); at != std::string::npos;
       at = pem.find("-----BEGIN CERTIFICATE-----", at + 1)) {
    ++begins;
  }
  EXPECT_EQ(certificates, begins) << "every certificate of the store parses";
}

}  // namespace
}  // namespace orvane::platform
