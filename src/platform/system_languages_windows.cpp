/*
 * Asks Windows for the user's interface languages as one block of NUL-separated names, then keeps
 * the plain, unrepeated ones in their order.
 */
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "platform/system_languages.hpp"
#include "platform/text_encoding.hpp"

namespace orvane::platform {

namespace {
// The tag reaches the web view's settings and a browser's command line:
// letters, digits and inner hyphens only.
bool isPlainTag(std::wstring_view tag) {
  return !tag.empty() && std::iswalpha(tag.front()) && tag.back() != L'-' &&
         std::ranges::all_of(tag, [](wchar_t c) {
           // iswalnum may also accept letters of other scripts, hence the ASCII limit.
           return c == L'-' || (c < 128 && std::iswalnum(static_cast<wint_t>(c)));
         });
}
}  // namespace

std::vector<std::string> SystemLanguages() {
  ULONG count = 0, size = 0;
  // With no buffer the call only reports the length needed, in characters with the closing NULs;
  // the second call fills it.
  if (!::GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size)) return {};
  std::wstring names(size, L'\0');
  if (!::GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size)) return {};
  // "en-US\0de-DE\0\0"
  std::vector<std::string> languages;
  // Each step passes a name and its NUL; an empty name marks the end.
  for (const wchar_t* name = names.c_str(); *name != L'\0'; name += std::wcslen(name) + 1) {
    std::string tag = Utf8FromUtf16(name);
    if (isPlainTag(name) && std::ranges::find(languages, tag) == languages.end())
      languages.push_back(std::move(tag));
  }
  return languages;
}

}  // namespace orvane::platform
