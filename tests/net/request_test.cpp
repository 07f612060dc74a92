// GetRequest / PostRequest / TryUntilDone against real servers on 127.0.0.1.
#include "net/request.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "net/retry.hpp"
#include "test_server.hpp"
#include "util/json_read.hpp"

namespace orvane::net {
namespace {

using test::Bytes;
using test::HttpServer;
using test::RawServer;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The record that the JSON tests decode into and send.
struct Named {
  std::string name;
  int count = 7;  // stays when the document lacks it
};
// Both fields may be absent, and a key not named here, such as "extra", is passed over. A value of
// the wrong type makes the result a failure.
Result<> ReadJSON(const nlohmann::json& j, Named& n) {
  return json::Fields(j, "named").Optional("name", n.name).Optional("count", n.count).Done();
}
// Found by nlohmann::json through the namespace of Named; it is what lets PostRequest take a
// record as its body.
void to_json(nlohmann::json& j, const Named& n) {
  j = {{"name", n.name}, {"count", n.count}};
}

// Answers every request with `status` and `body`, via a raw status line so
// that unusual codes such as 399 go out unchanged.
RawServer statusServer(int status, std::string body) {
  // Status and body are captured by value, because the handler runs after this function has
  // returned and its parameters are gone.
  return RawServer([status, body](test::Connection& connection) {
    // The request is read before the answer goes out: closing a socket with unread input can reset
    // the connection and lose the answer.
    RawServer::ReadHead(connection);
    connection.WriteAll(
        fmt::format("HTTP/1.1 {} Whatever\r\nContent-Length: {}\r\n"
                    "Connection: close\r\n\r\n{}",
                    status, body.size(), body));
  });
}

TEST(GetRequest, FailingStatusCarriesCodeAndBodyThroughWrapping) {
  auto server = statusServer(404, "not found");
  std::string got;
  StringSink sink(got);
  auto r = GetRequest(Context::Background(), server.URL("/x"), sink);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "response code is 404");
  // Wraps the error once more to show that the typed cause can still be found below an outer
  // message.
  const Error wrapped = Wrap(r.error(), "outer: {}", r.error());
  const auto* code = wrapped.Find<ErrHttpCode>();
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->Code, 404);
  EXPECT_EQ(code->Body, "not found");
  EXPECT_EQ(code->Body.size(), 9u);
  EXPECT_EQ(got, "");  // a failing body never reaches the destination
}

// The line lies between 399 and 400: redirect codes without a Location still count as success. A
// 204 has no body in HTTP, so its case sends and expects none.
TEST(GetRequest, StatusBoundaryBetweenSuccessAndFailure) {
  struct Case {
    int status;
    bool ok;
  } cases[] = {{200, true}, {204, true}, {399, true}, {400, false}, {500, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    auto server = statusServer(c.status, c.status == 204 ? "" : "payload");
    std::string got;
    StringSink sink(got);
    auto r = GetRequest(Context::Background(), server.URL("/"), sink);
    EXPECT_EQ(r.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(got, c.status == 204 ? "" : "payload");
    } else {
      EXPECT_EQ(r.error().Find<ErrHttpCode>()->Code, c.status);
    }
  }
}

TEST(GetRequest, FollowsRedirectsUpToTen) {
  HttpServer server;
  // /hop/n redirects n times, down to /hop/0, which answers. So /hop/10 takes ten redirects and
  // passes, and /hop/11 needs one too many.
  server.Raw().Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    const int n = std::stoi(req.matches[1]);
    if (n == 0) {
      res.set_content("final body", "text/plain");
    } else {
      res.set_redirect("/hop/" + std::to_string(n - 1), 302);
      // Must never reach the sink; the comparison with exactly "final body" would show it.
      res.set_content("redirect body", "text/plain");
    }
  });
  server.Start();

  std::string got;
  StringSink sink(got);
  ASSERT_TRUE(GetRequest(Context::Background(), server.URL("/hop/3"), sink));
  EXPECT_EQ(got, "final body");

  // The sink writes into this string, so text from the earlier request has to go before the next
  // comparison.
  got.clear();
  ASSERT_TRUE(GetRequest(Context::Background(), server.URL("/hop/10"), sink));
  EXPECT_EQ(got, "final body");

  got.clear();
  auto r = GetRequest(Context::Background(), server.URL("/hop/11"), sink);
  ASSERT_FALSE(r);
  // Too many redirects count as a failure to send, not as a failing status code.
  EXPECT_THAT(r.error().Message(), StartsWith("unable to send get request: "));
}

TEST(GetRequest, DecodesOneJsonValueIntoARecord) {
  HttpServer server;
  server.Raw().Get("/trailing", [](const httplib::Request&, httplib::Response& res) {
    // Only the first JSON value is decoded: the text behind it is not valid JSON, yet the request
    // succeeds.
    res.set_content(R"({"name":"alex","extra":1} trailing {garbage)", "application/json");
  });
  server.Raw().Get("/empty", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("", "application/json");
  });
  server.Raw().Get("/wrongtype", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"name": 5})", "application/json");
  });
  server.Start();

  Named record;
  ASSERT_TRUE(GetRequest(Context::Background(), server.URL("/trailing"), record));
  EXPECT_EQ(record.name, "alex");
  EXPECT_EQ(record.count, 7);

  // An empty body holds no JSON value at all, and a number is no name; both are reported as
  // failures to deserialize.
  for (const char* path : {"/empty", "/wrongtype"}) {
    SCOPED_TRACE(path);
    Named r2;
    auto r = GetRequest(Context::Background(), server.URL(path), r2);
    ASSERT_FALSE(r);
    EXPECT_THAT(r.error().Message(), StartsWith("unable to deserialize response: "));
  }

  // The server's answer is the one that worked above; the request fails because an empty
  // destination gives the value nowhere to go.
  auto absent = GetRequest(Context::Background(), server.URL("/trailing"), Destination());
  ASSERT_FALSE(absent);
  EXPECT_THAT(absent.error().Message(), StartsWith("unable to deserialize response: "));
}

TEST(GetRequest, SinkReceivesEveryByte) {
  // Comes to 196,625 bytes, a multiple of neither 65,536 nor 7,000, so the last piece is a short
  // one and a lost tail would show.
  const std::string big = Bytes(3 * 65536 + 17);
  HttpServer server;
  server.Raw().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(big, "application/octet-stream");
  });
  server.Raw().Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
    // Without an announced length the client must find the end by itself. The provider is called
    // again after each write: 28 pieces of 7,000 bytes, one of 625, then done() closes the body.
    res.set_chunked_content_provider(
        "application/octet-stream", [&](size_t offset, httplib::DataSink& sink) {
          if (offset < big.size())
            sink.write(big.data() + offset, std::min<size_t>(7000, big.size() - offset));
          else
            sink.done();
          return true;
        });
  });
  server.Raw().Get("/empty", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("", "application/octet-stream");
  });
  server.Start();

  for (const char* path : {"/big", "/chunked"}) {
    std::string got;
    StringSink sink(got);
    ASSERT_TRUE(GetRequest(Context::Background(), server.URL(path), sink)) << path;
    EXPECT_TRUE(got == big) << path << " got " << got.size() << " bytes";
  }
  // Starts out filled, so the check shows that an empty body succeeds and leaves the destination
  // alone.
  std::string got = "untouched";
  StringSink sink(got);
  ASSERT_TRUE(GetRequest(Context::Background(), server.URL("/empty"), sink));
  EXPECT_EQ(got, "untouched");
}

// The sink runs on the caller's thread; one slower than the server holds the
// transfer back instead of queueing the whole body, and still gets it all.
TEST(GetRequest, SlowSinkOnTheCallersThreadGetsEveryByteInOrder) {
  const std::string big = Bytes(4 * 1024 * 1024 + 5);
  HttpServer server;
  server.Raw().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(big, "application/octet-stream");
  });
  server.Start();
  struct Slow : ByteSink {
    std::string got;
    std::thread::id thread;
    Result<> Write(std::string_view bytes) override {
      // Noted on each call, so the check at the end sees the thread of the last Write.
      thread = std::this_thread::get_id();
      got.append(bytes);
      // The pause makes the sink slower than a loopback server, so data waits on the sending side
      // for most of the transfer.
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      return {};
    }
  } slow;
  ASSERT_TRUE(GetRequest(Context::Background(), server.URL("/big"), slow));
  EXPECT_TRUE(slow.got == big) << "got " << slow.got.size() << " bytes";
  EXPECT_EQ(slow.thread, std::this_thread::get_id());
}

TEST(GetRequest, SinkFailureEndsTheCopy) {
  struct Refusing : ByteSink {
    // Refuses the very first bytes. Its text must come out behind the prefix for a failed block,
    // as the request itself went well.
    Result<> Write(std::string_view) override { return Fail("disk full"); }
  } refusing;
  HttpServer server;
  server.Raw().Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(Bytes(200000), "application/octet-stream");
  });
  server.Start();
  auto r = GetRequest(Context::Background(), server.URL("/"), refusing);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "unable to read a data block: disk full");
}

TEST(GetRequest, TransportFailures) {
  // Announces 100,000 bytes, sends 5,000 and resets, so the failure falls into the reading of the
  // body.
  RawServer reset([](test::Connection& connection) {
    RawServer::ReadHead(connection);
    connection.WriteAll("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + Bytes(5000));
    connection.ResetOnClose();
  });
  // Resets before any status line, so the same kind of break counts as a failure to send.
  RawServer resetEarly([](test::Connection& connection) {
    RawServer::ReadHead(connection);
    connection.ResetOnClose();
  });
  // A port that was free a moment ago: nothing listens there.
  int closedPort = 0;
  {
    HttpServer probe;
    probe.Start();
    // The port number outlives the probe, which ends with this block and stops listening.
    closedPort = probe.Port();
  }
  // The prefix tells the stage that failed: making the request, sending it, or reading the body. A
  // host with a space is refused when the request is made, while an unsupported scheme fails only
  // on sending.
  struct Case {
    std::string url;
    std::string prefix;
  } cases[] = {
      {reset.URL("/"), "unable to read a data block: "},
      {resetEarly.URL("/"), "unable to send get request: "},
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/", "unable to send get request: "},
      {"ftp://127.0.0.1/x", "unable to send get request: "},
      {"http://exa mple.com/", "unable create get request: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    std::string got;
    StringSink sink(got);
    auto r = GetRequest(Context::Background(), c.url, sink);
    ASSERT_FALSE(r);
    EXPECT_THAT(r.error().Message(), StartsWith(c.prefix));
  }
}

TEST(GetRequest, CancellationAndDeadlineEndTheRequestAtOnce) {
  HttpServer server;
  std::promise<void> arrived;
  std::atomic<bool> once{false};
  server.Raw().Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
    // Two requests reach this handler, and setting a promise a second time throws, so only the
    // first one sets it.
    if (!once.exchange(true)) arrived.set_value();
    // Holds the answer back for up to a minute, so an early end can only come from the client's
    // context.
    server.WaitReleased(std::chrono::seconds(60));
    res.set_content("late", "text/plain");
  });
  server.Start();

  const Context ctx = Context::Background().WithCancel();
  auto pending = std::async(std::launch::async, [&] {
    std::string got;
    StringSink sink(got);
    return GetRequest(ctx, server.URL("/stall"), sink);
  });
  // Waits until the request has reached the server, so that Cancel hits one in flight and not one
  // yet to start.
  arrived.get_future().wait();
  ctx.Cancel();
  auto r = pending.get();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "unable to send get request: context canceled");
  EXPECT_TRUE(r.error().Is<Canceled>());

  Named record;
  // A second way to end a stalled request: the deadline passes after 300 ms, and the error must be
  // of its own kind, not Canceled.
  auto late = GetRequest(Context::Background().WithTimeout(std::chrono::milliseconds(300)),
                         server.URL("/stall"), record);
  ASSERT_FALSE(late);
  EXPECT_TRUE(late.error().Is<DeadlineExceeded>()) << late.error().Message();
}

// The time limits run for real (15 s), so every case runs at once against one
// server and the whole test takes about twenty seconds.
TEST(GetRequest, TimeLimits) {
  HttpServer server;
  const std::size_t trickleSize = 2 * 1024 * 1024;
  // Headers never come.
  server.Raw().Get("/no-headers", [&](const httplib::Request&, httplib::Response& res) {
    server.WaitReleased(std::chrono::seconds(60));
    res.set_content("late", "text/plain");
  });
  // Headers, then nothing.
  server.Raw().Get("/after-headers", [&](const httplib::Request&, httplib::Response& res) {
    // Announces 1,000 bytes, so the headers go out at once and the client then waits for a body
    // that does not come.
    res.set_content_provider(1000, "application/octet-stream",
                             [&](size_t, size_t, httplib::DataSink&) {
                               server.WaitReleased(std::chrono::seconds(60));
                               return false;
                             });
  });
  // Part of the body, then nothing.
  server.Raw().Get("/mid-body", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(100000, "application/octet-stream",
                             [&](size_t offset, size_t, httplib::DataSink& sink) {
                               // The first call sends 30,000 of the announced 100,000 bytes; the
                               // next comes with a later offset and stalls.
                               if (offset == 0) {
                                 const std::string part = Bytes(30000);
                                 sink.write(part.data(), part.size());
                                 return true;
                               }
                               server.WaitReleased(std::chrono::seconds(60));
                               return false;
                             });
  });
  // A JSON document that keeps arriving, a byte a second.
  server.Raw().Get("/slow-json", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/json",
                                     [&](size_t offset, httplib::DataSink& sink) {
                                       // Builds "[1,1,1," and so on: never silent for long and
                                       // never a complete value. A limit on silence alone would
                                       // not end it.
                                       sink.write(offset == 0 ? "[" : "1,", offset == 0 ? 1 : 2);
                                       return !server.WaitReleased(std::chrono::seconds(1));
                                     });
  });
  // 2 MB over about 20 seconds: slow, but never silent for long.
  server.Raw().Get("/trickle", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(trickleSize, "application/octet-stream",
                             [&](size_t offset, size_t length, httplib::DataSink& sink) {
                               if (server.WaitReleased(std::chrono::milliseconds(100)))
                                 return false;
                               // Each piece has at most 2,097,152 / 200 = 10,485 bytes, one every
                               // 100 ms. That makes 200 full pieces and one of 152, or about
                               // twenty seconds.
                               const std::string part =
                                   Bytes(std::min<size_t>(length, trickleSize / 200), offset + 3);
                               sink.write(part.data(), part.size());
                               return true;
                             });
  });
  server.Start();

  auto sinkGet = [&](const std::string& path) {
    // Copies path, because the argument is a temporary that is gone before the new thread is done
    // with it. std::launch::async starts each request at once, so the waits overlap and do not add
    // up.
    return std::async(std::launch::async, [&, path]() -> std::pair<Result<>, std::size_t> {
      std::string got;
      StringSink sink(got);
      auto r = GetRequest(Context::Background(), server.URL(path), sink);
      return {r, got.size()};
    });
  };
  auto noHeaders = sinkGet("/no-headers");
  auto afterHeaders = sinkGet("/after-headers");
  auto midBody = sinkGet("/mid-body");
  auto trickle = sinkGet("/trickle");
  // Decodes into a JSON document and not into a sink, which is the case where the whole answer has
  // a time limit.
  auto slowJson = std::async(std::launch::async, [&] {
    nlohmann::json doc;
    return GetRequest(Context::Background(), server.URL("/slow-json"), doc);
  });

  auto [r1, n1] = noHeaders.get();
  ASSERT_FALSE(r1);
  // The prefixes tell the stages apart: no headers is a failure to send, silence after them a
  // failure to read.
  EXPECT_THAT(r1.error().Message(), StartsWith("unable to send get request: "));
  auto [r2, n2] = afterHeaders.get();
  ASSERT_FALSE(r2);
  EXPECT_THAT(r2.error().Message(), StartsWith("unable to read a data block: "));
  auto [r3, n3] = midBody.get();
  ASSERT_FALSE(r3);
  EXPECT_THAT(r3.error().Message(), StartsWith("unable to read a data block: "));
  // What arrived before the silence was still handed to the sink.
  EXPECT_EQ(n3, 30000u);
  auto r4 = slowJson.get();
  ASSERT_FALSE(r4);
  EXPECT_THAT(r4.error().Message(), StartsWith("unable to deserialize response: "));
  auto [r5, n5] = trickle.get();
  // Runs longer than the 15 seconds and still succeeds, so for a sink the limit is on silence and
  // not on the whole transfer.
  EXPECT_TRUE(r5) << r5.error().Message();
  EXPECT_EQ(n5, trickleSize);
}

TEST(PostRequest, SendsTextUnchangedWithFixedHeadersInOrder) {
  std::promise<std::string> received;
  RawServer server([&](test::Connection& connection) {
    std::string head = RawServer::ReadHead(connection);
    // The head ends with its blank line, and the three bytes after it are the body. Kept as raw
    // text, because the order of the headers matters below.
    received.set_value(head + RawServer::ReadBytes(connection, 3));
    connection.WriteAll("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  });
  std::string answer;
  StringSink sink(answer);
  auto r = PostRequest(Context::Background(), server.URL("/p"), "abc", sink);
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_EQ(answer, "ok");
  const std::string request = received.get_future().get();
  EXPECT_THAT(request, StartsWith("POST /p HTTP/1.1\r\n"));
  EXPECT_THAT(request, HasSubstr("\r\nContent-Length: 3\r\n"));
  // The text goes out as it is: encoded as a JSON string it would have quotes around it and a
  // length of 5.
  EXPECT_TRUE(request.ends_with("\r\n\r\nabc"));
  const auto ct = request.find("Content-Type: application/json\r\n");
  const auto accept = request.find("Accept: */*\r\n");
  // The services see one browser's agent, word for word.
  const auto agent = request.find(
      "User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like "
      "Gecko) Chrome/81.0.4044.138 Safari/537.36\r\n");
  // Checked before the order, because npos is the largest value and a missing header would
  // otherwise look like a late one.
  ASSERT_NE(ct, std::string::npos);
  ASSERT_NE(accept, std::string::npos);
  ASSERT_NE(agent, std::string::npos);
  EXPECT_LT(ct, accept);
  EXPECT_LT(accept, agent);
}

TEST(PostRequest, RecordsGoAsJsonAndFailuresAsErrHttpCode) {
  HttpServer server;
  std::atomic<int> requests{0};
  server.Raw().Post("/echo", [&](const httplib::Request& req, httplib::Response& res) {
    ++requests;
    res.set_content(req.body, "application/json");
  });
  server.Raw().Post("/denied", [&](const httplib::Request&, httplib::Response& res) {
    ++requests;
    res.status = 401;
    res.set_content(R"({"error":"expired"})", "application/json");
  });
  server.Start();

  Named back;
  // A round trip: to_json writes the record, the server sends the same bytes back, and ReadJSON
  // fills another record from them.
  ASSERT_TRUE(PostRequest(Context::Background(), server.URL("/echo"), Named{"steve", 3}, back));
  EXPECT_EQ(back.name, "steve");
  EXPECT_EQ(back.count, 3);

  Named ignored;
  // The body is given as text here, and the failing status must come back as ErrHttpCode, not as
  // an attempt to decode the error document.
  auto denied = PostRequest(Context::Background(), server.URL("/denied"), "{}", ignored);
  ASSERT_FALSE(denied);
  const auto* code = denied.error().Find<ErrHttpCode>();
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->Code, 401);
  EXPECT_EQ(nlohmann::json::parse(code->Body)["error"], "expired");

  const int before = requests;
  // These two bytes are not valid UTF-8, so the record cannot become JSON. The unchanged request
  // count shows that it fails before anything is sent.
  auto bad = PostRequest(Context::Background(), server.URL("/echo"), Named{"\xff\xfe", 1}, back);
  ASSERT_FALSE(bad);
  EXPECT_THAT(bad.error().Message(), StartsWith("unable to serialize body: "));
  EXPECT_EQ(requests, before);
}

TEST(TryUntilDone, CountsRunsPausesAndDeadlines) {
  struct Case {
    // Repeats come on top of the first run: 0 gives one run and 3 give up to four. The error
    // counts the repeats but carries the text of the last run.
    int repeats;
    int succeedOnRun;  // 0: never
    int wantRuns;
    std::string wantError;
  } cases[] = {
      {0, 0, 1, "0 attempts failed: run 1 failed"},
      {3, 0, 4, "3 attempts failed: run 4 failed"},
      {3, 3, 3, ""},
      {10, 1, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.repeats);
    int runs = 0;
    const auto start = std::chrono::steady_clock::now();
    auto r = TryUntilDone(Context::Background(), c.repeats, [&](const Context&) -> Result<> {
      ++runs;
      // Success ends the loop at once: with 3 repeats and success on run 3, the fourth run does
      // not happen.
      if (runs == c.succeedOnRun) return {};
      return Fail("run {} failed", runs);
    });
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(runs, c.wantRuns);
    if (c.wantError.empty()) {
      EXPECT_TRUE(r);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().Message(), c.wantError);
      // A pause follows every failed run, the last one included.
      EXPECT_GE(elapsed, c.wantRuns * kRetryPause);
    }
  }

  int runs = 0;
  // A negative timeout puts the deadline in the past, so the loop must give up before the first
  // run and report 0 attempts.
  const Context expired = Context::Background().WithTimeout(std::chrono::milliseconds(-1));
  auto r = TryUntilDone(expired, 3, [&](const Context&) -> Result<> {
    ++runs;
    return {};
  });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "time outed after 0 attempt");
  EXPECT_EQ(runs, 0);

  // A cancelled context without a deadline does not stop the loop by itself.
  const Context canceled = Context::Background().WithCancel();
  canceled.Cancel();
  runs = 0;
  r = TryUntilDone(canceled, 2, [&](const Context& ctx) -> Result<> {
    ++runs;
    // The function itself reports the cancellation. The loop treats that like any other failure
    // and goes on to all three runs, one plus two repeats.
    return ctx.Err();
  });
  ASSERT_FALSE(r);
  EXPECT_EQ(runs, 3);
  // The kind of the last error survives the wrapping, so callers can still recognise a
  // cancellation.
  EXPECT_TRUE(r.error().Is<Canceled>());
}

}  // namespace
}  // namespace orvane::net
