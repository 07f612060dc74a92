// What a response body may cost in memory, and where redirects may lead,
// against real servers on 127.0.0.1.
#include "net/body_limits.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "net/http_client.hpp"
#include "net/request.hpp"
#include "support/generated_body.hpp"
#include "support/resident_memory.hpp"
#include "test_server.hpp"
#include "util/json_read.hpp"

namespace orvane::net {
namespace {

using test::HttpServer;
using ::testing::HasSubstr;
using ::testing::Not;

// The JSON document here is a single string rather than an object, so the size of the text follows
// directly from the size of the body.
struct Document {
  std::string text;
};
Result<> ReadJSON(const nlohmann::json& j, Document& d) {
  return json::ReadJSON(j, d.text);
}

// Answers every path with status 500 and a body of `length` bytes made as it
// is sent, so the server itself holds only one pass at a time.
void serveHugeErrorBody(HttpServer& server, std::size_t length) {
  // httplib applies this limit to the request bodies the server receives. The response length set
  // below is not bound by it.
  server.Raw().set_payload_max_length(1 << 20);
  auto handler = [length](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content_provider(length, "text/plain",
                             [](std::size_t offset, std::size_t size, httplib::DataSink& sink) {
                               // One pass is at most 64 KiB and its letter follows from the
                               // offset: offset 0 gives 'a', offset 65536 gives 'q' (65536 % 26 is
                               // 16). The first byte of a kept body therefore tells whether its
                               // start was kept.
                               const std::string pass(std::min<std::size_t>(size, 64 * 1024),
                                                      static_cast<char>('a' + offset % 26));
                               return sink.write(pass.data(), pass.size());
                             });
  };
  server.Raw().Get(".*", handler);
  server.Raw().Post(".*", handler);
}

TEST(BodyLimits, AHugeErrorBodyKeepsItsFirst64KiBAndMemoryStaysBounded) {
  constexpr std::size_t kHuge = 400u << 20;
  HttpServer server;
  serveHugeErrorBody(server, kHuge);
  server.Start();

  // The server runs in this process, so its buffers count towards the peak too. A peak does not
  // fall again, so one reading before the loop covers all three requests.
  const long before = test::PeakRssKiB();
  std::string sunk;
  StringSink sink(sunk);
  Document record;
  const struct {
    const char* name;
    std::function<Result<>()> send;
  } cases[] = {
      {"GET into a sink", [&] { return GetRequest(Context::Background(), server.URL("/"), sink); }},
      {"GET into a record",
       [&] { return GetRequest(Context::Background(), server.URL("/"), record); }},
      {"POST", [&] { return PostRequest(Context::Background(), server.URL("/"), "{}", record); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = c.send();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().Message(), "response code is 500");
    // The message carries only the status; the body is reached through the typed error. The
    // pointer is checked first because the lines below dereference it.
    const auto* status = r.error().Find<ErrHttpCode>();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->Code, 500);
    ASSERT_EQ(status->Body.size(), kMaxErrorBody);
    EXPECT_EQ(status->Body.front(), 'a');
  }
  // The error body goes into the error alone. A caller's sink receives nothing from a failed
  // response.
  EXPECT_EQ(sunk, "");
  if (test::kResidentMemoryIsMeaningful)
    EXPECT_LT(test::PeakRssKiB() - before, 64 * 1024) << "peak RSS grew by more than 64 MiB";
}

TEST(BodyLimits, JsonDocumentsAreCappedWithAClearError) {
  HttpServer server;
  // The path chooses the size: "/string/10" answers with 8 letters between two quotes. The size
  // must be at least 2, or the subtraction wraps around.
  server.Raw().Get(R"(/string/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    // A JSON string of exactly the asked size, quotes included.
    const auto size = std::stoul(req.matches[1]);
    res.set_content("\"" + std::string(size - 2, 'x') + "\"", "application/json");
  });
  server.Start();

  // The limit is inclusive and counts the raw body. The parsed text is 2 shorter because the
  // quotes are gone.
  Document atLimit;
  ASSERT_TRUE(GetRequest(Context::Background(),
                         server.URL("/string/" + std::to_string(kMaxJsonDocument)), atLimit));
  EXPECT_EQ(atLimit.text.size(), kMaxJsonDocument - 2);

  // One byte more is refused, and a fresh record shows that nothing of the refused body was
  // stored.
  Document over;
  auto r = GetRequest(Context::Background(),
                      server.URL("/string/" + std::to_string(kMaxJsonDocument + 1)), over);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "unable to deserialize response: response body exceeds " +
                                     std::to_string(kMaxJsonDocument) + " bytes");
  EXPECT_EQ(over.text, "");
}

// The limit is for the whole of `out`, not for the piece added: 2 + 2 reaches 4 and passes, 4 + 1
// is refused and leaves `out` as it was.
TEST(BodyLimits, AppendWithinStopsAtTheLimit) {
  std::string out = "ab";
  EXPECT_TRUE(AppendWithin(out, "cd", 4));
  EXPECT_EQ(out, "abcd");
  auto r = AppendWithin(out, "e", 4);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "response body exceeds 4 bytes");
  EXPECT_EQ(out, "abcd");
}

// The scheme is matched without regard to case, so "HTTPS" gets the same narrow list as "https".
TEST(Redirects, HttpsRequestsFollowHttpsOnly) {
  const struct {
    const char* url;
    std::string_view allowed;
  } cases[] = {
      {"https://example.org/a", "https"},
      {"HTTPS://example.org/a", "https"},
      {"http://example.org/a", "http,https"},
  };
  for (const auto& c : cases) EXPECT_EQ(RedirectProtocolsFor(c.url), c.allowed) << c.url;
}

TEST(Redirects, ARedirectOutsideTheAllowedSchemesIsRefusedNamingOnlyTheScheme) {
  HttpServer server;
  server.Raw().Get("/away", [](const httplib::Request&, httplib::Response& res) {
    // The query holds a marker word, so the test can tell if any more of the target than its
    // scheme gets into the message.
    res.set_redirect("ftp://127.0.0.1:1/file?secret=abc", 302);
  });
  server.Start();

  std::string got;
  StringSink sink(got);
  auto r = GetRequest(Context::Background(), server.URL("/away"), sink);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(),
            "unable to send get request: redirect to ftp refused: an address of http may "
            "redirect to http,https only");
  EXPECT_THAT(r.error().Message(), Not(HasSubstr("secret")));
  EXPECT_EQ(got, "");
}

}  // namespace
}  // namespace orvane::net
