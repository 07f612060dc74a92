// Text is UTF-8 inside the program. Windows takes and gives UTF-16, and its
// C library reads a narrow path in the ANSI code page, so text crosses to the
// system through these conversions alone.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::platform {

// Invalid sequences become U+FFFD rather than failing: the text is a name or
// a message, never data to keep.
std::wstring Utf16FromUtf8(std::string_view utf8);
std::string Utf8FromUtf16(std::wstring_view utf16);

// A path from UTF-8 text on every platform; std::filesystem::path(std::string)
// would take Windows' ANSI code page instead. path::string() is UTF-8 already.
inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

}  // namespace orvane::platform
