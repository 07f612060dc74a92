# Windows x86-64 with Debian's mingw-w64 (POSIX threads), against the static
# dependency prefix that scripts/windows-deps builds. The prefix comes from
# -DWIN_DEPS, the WIN_DEPS environment variable, or else the script itself
# (seconds when its cache holds the prefix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)
set(CMAKE_AR /usr/bin/${TOOLCHAIN_PREFIX}-ar)
set(CMAKE_RANLIB /usr/bin/${TOOLCHAIN_PREFIX}-ranlib)

if(NOT WIN_DEPS)
  set(WIN_DEPS $ENV{WIN_DEPS})
endif()
if(NOT WIN_DEPS)
  execute_process(
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows-deps
    OUTPUT_VARIABLE windows_deps_output
    RESULT_VARIABLE windows_deps_status)
  if(NOT windows_deps_status EQUAL 0)
    message(FATAL_ERROR "scripts/windows-deps failed (${windows_deps_status})")
  endif()
  string(STRIP "${windows_deps_output}" windows_deps_output)
  string(REGEX MATCH "[^\n]+$" WIN_DEPS "${windows_deps_output}")
  set(WIN_DEPS ${WIN_DEPS} CACHE PATH "Static Windows dependency prefix (scripts/windows-deps)")
endif()
# try_compile projects read this file again; they get the prefix from here.
set(ENV{WIN_DEPS} ${WIN_DEPS})

set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX} ${WIN_DEPS})
set(CMAKE_PREFIX_PATH ${WIN_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
set(BUILD_SHARED_LIBS OFF CACHE BOOL "")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Without these, consumers pick libz.dll.a, and OpenSSL's system libraries land
# before libcrypto.a on the link line.
set(ZLIB_USE_STATIC_LIBS ON)
set(OPENSSL_USE_STATIC_LIBS ON)
