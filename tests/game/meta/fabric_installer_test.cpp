// The Fabric installer the launcher holds runs on the game version's Java,
// which is Java 8 for the game versions before 1.17: every class in it must
// be one Java 8 can load.
#include <gtest/gtest.h>
#include <zip.h>

#include <memory>
#include <string>

#include "fabric_installer/embedded.hpp"

namespace orvane::meta {
namespace {

// Class file 52 is Java 8.
constexpr int kJava8ClassFile = 52;

TEST(EmbeddedFabricInstaller, EveryClassLoadsOnJava8) {
  const auto jar = fabric_installer::EmbeddedInstallerJar();
  ASSERT_FALSE(jar.empty());
  zip_error_t error;
  zip_source_t* source = zip_source_buffer_create(jar.data(), jar.size(), 0, &error);
  ASSERT_NE(source, nullptr);
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(
      zip_open_from_source(source, ZIP_RDONLY, &error), &zip_discard);
  ASSERT_NE(archive, nullptr) << "the installer is not a ZIP archive";

  int classes = 0;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive.get(), 0); ++i) {
    const std::string name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
    if (!name.ends_with(".class")) continue;
    ++classes;
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> entry(
        zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0), &zip_fclose);
    ASSERT_NE(entry, nullptr) << name;
    // Magic number, minor version, major version: big-endian.
    unsigned char header[8] = {};
    ASSERT_EQ(zip_fread(entry.get(), header, sizeof header), 8) << name;
    ASSERT_EQ(header[0], 0xCA) << name;
    ASSERT_EQ(header[1], 0xFE) << name;
    EXPECT_LE(header[6] << 8 | header[7], kJava8ClassFile) << name;
  }
  EXPECT_GT(classes, 0);
}

}  // namespace
}  // namespace orvane::meta
