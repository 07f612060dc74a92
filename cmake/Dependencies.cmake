# Every dependency comes from Debian packages; nothing is fetched at build time.
# The Windows build takes them from the static prefix of scripts/windows-deps
# (cmake/windows-toolchain.cmake), through their CMake package configurations.
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(tl-expected REQUIRED)
find_package(BZip2 REQUIRED)
if(ORVANE_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()

# Protocol Buffers and gRPC libraries for the target; the code generators are
# always the build machine's own.
if(WIN32)
  find_package(Protobuf CONFIG REQUIRED)
else()
  find_package(Protobuf REQUIRED)
endif()
find_package(gRPC CONFIG REQUIRED)
find_program(ORVANE_PROTOC protoc REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_program(ORVANE_GRPC_CPP_PLUGIN grpc_cpp_plugin REQUIRED NO_CMAKE_FIND_ROOT_PATH)

# libzip, cpp-httplib and date. On Linux libzip and Debian's compiled
# cpp-httplib through pkg-config (libzip's CMake configuration wants its tools
# installed); on Windows the static libzip, whose configuration does not look
# up zlib and bzip2 itself, and cpp-httplib's single header, which needs Winsock.
add_library(orvane_libzip INTERFACE)
add_library(orvane_httplib INTERFACE)
add_library(orvane_date INTERFACE)
if(WIN32)
  find_package(ZLIB REQUIRED)
  find_package(libzip CONFIG REQUIRED)
  target_link_libraries(orvane_libzip INTERFACE libzip::zip)
  find_path(ORVANE_HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
  target_include_directories(orvane_httplib SYSTEM INTERFACE ${ORVANE_HTTPLIB_INCLUDE_DIR})
  target_link_libraries(orvane_httplib INTERFACE ws2_32)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
  target_link_libraries(orvane_libzip INTERFACE PkgConfig::LIBZIP)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  target_link_libraries(orvane_httplib INTERFACE PkgConfig::HTTPLIB)
  # The session key's store: the Secret Service.
  pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
  if(ORVANE_BUILD_GTK)
    pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
    pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
  endif()
endif()
find_path(ORVANE_DATE_INCLUDE_DIR date/date.h REQUIRED)
target_include_directories(orvane_date SYSTEM INTERFACE ${ORVANE_DATE_INCLUDE_DIR})
