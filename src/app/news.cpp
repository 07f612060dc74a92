/*
 * Fetches a web page and cuts out its body for display, turning failures into HTML fragments.
 * Downloaded bytes go through a size-capped sink into a string, whose image paths are then made
 * absolute before the body is sliced out.
 */
#include "app/news.hpp"

#include "net/request.hpp"
#include "util/html.hpp"

namespace orvane::app {

namespace {
constexpr std::size_t kMaxNewsBytes = 8 << 20;

std::string errorFragment(const Error& error) {
  return "<h1>Error</h1><p>" + EscapeHtml(error.Message()) + "</p>";
}

// Keeps a runaway answer from filling memory.
class BoundedSink : public net::ByteSink {
 public:
  explicit BoundedSink(std::string& out) : out_(out) {}
  Result<> Write(std::string_view bytes) override {
    // Checked before appending, so the string never grows past the limit, and a page of exactly
    // the limit still passes.
    if (out_.size() + bytes.size() > kMaxNewsBytes) return Fail("news page is larger than 8 MiB");
    out_.append(bytes);
    return {};
  }

 private:
  std::string& out_;
};
}  // namespace

std::string ExtractNews(std::string page, const std::string& site) {
  static constexpr std::string_view kRelative = "src=\"images/";
  const std::string absolute = "src=\"" + site + "/images/";
  // Each search resumes after the text just inserted, so replaced text is not scanned again.
  for (auto at = page.find(kRelative); at != std::string::npos;
       at = page.find(kRelative, at + absolute.size())) {
    page.replace(at, kRelative.size(), absolute);
  }
  // Everything from the first "<body>" to the last "</body>".
  const auto open = page.find("<body>");
  const auto close = page.rfind("</body>");
  // The 6 is the length of "<body>". With the opening tag at 10 and the closing one at 16 the body
  // is empty but accepted; a closing tag before 16 is refused.
  if (open == std::string::npos || close == std::string::npos || close < open + 6) {
    return "<h1>Error</h1><p>Wrong response from the news server</p>";
  }
  return page.substr(open + 6, close - open - 6);
}

std::string GetNews(const Context& ctx, const std::string& site) {
  std::string page;
  BoundedSink sink(page);
  if (auto got = net::GetRequest(ctx, site + "/news_test.php", sink); !got) {
    // An error status still carries a page worth showing.
    const auto* status = got.error().Find<net::ErrHttpCode>();
    if (status == nullptr) return errorFragment(got.error());
    page = status->Body;
  }
  return ExtractNews(std::move(page), site);
}

}  // namespace orvane::app
