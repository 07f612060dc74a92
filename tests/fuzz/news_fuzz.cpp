// libFuzzer target for the news extraction. The input is the site address,
// a newline, then the fetched page. The result is either the error fragment
// or text that the page held between its body tags, image addresses made
// absolute.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/news.hpp"
#include "fuzz_support.hpp"

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto newline = input.find('\n');
  if (newline == std::string_view::npos) return 0;
  const std::string site(input.substr(0, newline));
  // The site is a build setting: an address, never markup.
  if (site.find_first_of("<>") != std::string::npos) return 0;
  const std::string page(input.substr(newline + 1));
  const auto news = app::ExtractNews(page, site);
  const bool hasBody =
      page.find("<body>") != std::string::npos && page.find("</body>") != std::string::npos;
  if (!hasBody) ORVANE_FUZZ_CHECK(!news);
  // Without relative images the body comes back exactly as it was.
  if (hasBody && page.find("src=\"images/") == std::string::npos) {
    const auto open = page.find("<body>");
    const auto close = page.rfind("</body>");
    if (close >= open + 6)
      ORVANE_FUZZ_CHECK(news && *news == page.substr(open + 6, close - open - 6));
  }
  return 0;
}
