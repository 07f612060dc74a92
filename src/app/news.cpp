/*
 * Fetches one page of the website and cuts out the part between its body tags. GetNews calls
 * FetchNews, which collects the answer in a size-limited sink and passes it to ExtractNews; a
 * failure in either comes back as a Result, which GetNews turns into the problem object.
 */
#include "app/news.hpp"

#include "flow/player_error.hpp"
#include "net/request.hpp"

namespace orvane::app {

namespace {
constexpr std::size_t kMaxNewsBytes = 8 << 20;

// Keeps a runaway answer from filling memory.
class BoundedSink : public net::ByteSink {
 public:
  explicit BoundedSink(std::string& out) : out_(out) {}
  Result<> Write(std::string_view bytes) override {
    // Checked before the append, so a chunk that would go over adds nothing; exactly 8388608 bytes
    // still pass.
    if (out_.size() + bytes.size() > kMaxNewsBytes) return Fail("news page is larger than 8 MiB");
    out_.append(bytes);
    return {};
  }

 private:
  std::string& out_;
};
}  // namespace

Result<std::string> ExtractNews(std::string page, const std::string& site) {
  static constexpr std::string_view kRelative = "src=\"images/";
  const std::string absolute = "src=\"" + site + "/images/";
  // The search resumes after the inserted text, so a replacement is not scanned again.
  for (auto at = page.find(kRelative); at != std::string::npos;
       at = page.find(kRelative, at + absolute.size())) {
    page.replace(at, kRelative.size(), absolute);
  }
  // Everything from the first "<body>" to the last "</body>".
  const auto open = page.find("<body>");
  const auto close = page.rfind("</body>");
  // 6 is the length of "<body>": in "<body>Hi</body>" open is 0 and close is 8, which gives 2
  // characters from position 6. An empty body passes and gives an empty string.
  if (open == std::string::npos || close == std::string::npos || close < open + 6) {
    return Fail("wrong response from the news server: no <body> ... </body>");
  }
  return page.substr(open + 6, close - open - 6);
}

Result<std::string> FetchNews(const Context& ctx, const std::string& site) {
  std::string page;
  BoundedSink sink(page);
  if (auto got = net::GetRequest(ctx, site + "/news_test.php", sink); !got) {
    // An error status still carries a page worth showing.
    const auto* status = got.error().Find<net::ErrHttpCode>();
    if (status == nullptr)
      return Fail(Wrap(got.error(), "unable to fetch the news: {}", got.error()));
    // Replaces whatever the sink had collected.
    page = status->Body;
  }
  return ExtractNews(std::move(page), site);
}

nlohmann::json GetNews(const Context& ctx, const std::string& site) {
  auto news = FetchNews(ctx, site);
  if (!news) return {{"problem", flow::ForPlayer(flow::ErrorCode::NewsUnavailable, news.error())}};
  return {{"news", std::move(*news)}};
}

}  // namespace orvane::app
