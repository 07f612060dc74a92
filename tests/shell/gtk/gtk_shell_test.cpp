// The GTK shell in a real window on Xvfb, driven through the page it shows.
#include "shell/gtk/gtk_shell.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "shell/gtk/child_process.hpp"
#include "shell/gtk/display_session.hpp"
#include "shell/gtk/x_pointer.hpp"
#include "shell/gtk/x_stacking.hpp"
#include "support/log_capture.hpp"

namespace orvane::shell::gtk {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The test page: a drag bar with an exempt button, and two links at fixed
// places for real clicks. It notes where the pointer went down and moved.
constexpr std::string_view kIndex = R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>test page</title>
<script type="module" src="/app.js"></script>
<style>
  body { margin: 0; }
  #drag { position: fixed; left: 0; top: 0; width: 100%; height: 60px; background: #4a4a6a; }
  #nodrag { position: absolute; left: 300px; top: 0; width: 120px; height: 60px; }
  a { position: fixed; left: 100px; width: 200px; height: 40px; display: block; background: #ddd; }
  #out { top: 200px; }
  #blank { top: 300px; }
</style></head>
<body>
  <div id="drag" class="app-drag"><button id="nodrag" class="app-no-drag">x</button></div>
  <a id="out" href="https://example.invalid/news">news</a>
  <a id="blank" href="http://popup.invalid/" target="_blank">popup</a>
  <script>
    document.addEventListener("mousedown", (e) => { window.lastDown = e.target.id; });
    document.addEventListener("mousemove", (e) => {
      window.lastMove = [e.clientX, e.clientY];
      window.buttonsHeld = e.buttons;
    });
  </script>
</body></html>)html";
// The flag shows that the module was executed and not merely fetched: the scheme test polls
// window.moduleRan from the page.
constexpr std::string_view kModule = "window.moduleRan = true;\n";
// A frame of the launcher's own page that tries the bridge.
constexpr std::string_view kFrame = R"html(<!doctype html><script>
  window.frameRan = true;
  parent.postMessage({ orvaneCall: 1, method: "Secret", params: [] }, "*");
  window.postMessage({ orvaneCall: 2, method: "Secret", params: [] }, "*");
  window.webkit?.messageHandlers?.orvane?.postMessage({ method: "Secret", params: [] });
</script>)html";
// One small valid SVG serves as the page's own /dot.svg and as the answer of both image servers,
// so in the image test a load can fail only because of where the image comes from, not because of
// its content.
constexpr std::string_view kImage =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)svg";
// The table has no entry for "/" and none for /assets/missing.js. The scheme test expects the
// first to answer exactly as /index.html does and the second to give a 404, so adding either path
// here would change what that test proves.
const Asset kAssets[] = {
    {"/index.html", kIndex}, {"/app.js", kModule}, {"/frame.html", kFrame}, {"/dot.svg", kImage}};

// Page-side helpers put in front of every script the tests run: a call goes
// as the page's own message to its window, as the page's bridge sends it.
constexpr std::string_view kPrelude = R"js(
  const post = (method, ...params) => new Promise((resolve, reject) => {
    const id = Math.random();
    const settled = (event) => {
      if (event.source !== window || event.data?.orvaneReply !== id) return;
      window.removeEventListener("message", settled);
      if (typeof event.data.error === "string") reject(new Error(event.data.error));
      else resolve(event.data.reply);
    };
    window.addEventListener("message", settled);
    window.postMessage({ orvaneCall: id, method, params }, "*");
  });
  const settle = (promise) => promise.then((ok) => ({ ok }), (e) => ({ error: e.message }));
)js";

// The shell is built with these values, and the hook test compares them with what the Runtime
// handed to onShutdown reports.
const platform::EnvironmentInfo kEnvironment{"dev", "linux", "amd64"};

// Counts finished loads of the launcher's page.
class PageLoads {
 public:
  // The count changes under the mutex, so a waiter cannot test it, miss the notification and then
  // sleep through the load.
  void Add() {
    std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }
  // Compares with the total so far, so a load that finished before the call counts too and the
  // wait returns at once. False means that 60 seconds passed without enough loads.
  bool WaitFor(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 60s, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

// A test fills in options_ first, then calls run() with the steps that need a living window. Those
// steps mostly store what they saw in locals, which the test checks after run() has returned.
class GtkShellTest : public testing::Test {
 protected:
  // The skip returns from SetUp at once and the test body is not run, so test bodies may use
  // DisplaySession::Get() without checking it for null.
  void SetUp() override {
    if (!test::DisplaySession::Get()) GTEST_SKIP() << test::DisplaySession::Unavailable();
    options_.assets = kAssets;
    options_.onDomReady = [this] { loads_.Add(); };
  }

  // Runs the window; `drive` runs on the start-up thread once the page has
  // loaded, and the window closes when it returns.
  void run(const std::function<void()>& drive) {
    // The hook keeps its own copy of `drive`. It replaces any onStartup a test has set, so a test
    // that needs its own start-up hook has to call shell_.Run itself, as the hook test does.
    options_.onStartup = [this, drive](Context, Runtime&) {
      if (loads_.WaitFor(1)) {
        drive();
      } else {
        ADD_FAILURE() << "the page did not load";
      }
      // Reached after a failed load as well. Without it the window would stay open and Run would
      // keep the test waiting.
      shell_.Quit();
    };
    auto ran = shell_.Run(options_);
    // A failed ASSERT leaves only this helper, not the calling test, so the test's own checks
    // still run, on values that `drive` may never have set.
    ASSERT_TRUE(ran) << ran.error().Message();
  }

  // Runs `body` behind the prelude and parses the JSON text that comes back. A body may use await
  // and ends with a return. A failed evaluation becomes {"evaluateError": ...}, and text that is
  // not JSON becomes a discarded value instead of an exception, so both show up as an ordinary
  // mismatch in the caller's check.
  json evaluate(std::string_view body) {
    auto result = shell_.EvaluateScript(std::string(kPrelude) + std::string(body));
    if (!result) return json{{"evaluateError", result.error().Message()}};
    return json::parse(*result, nullptr, false);
  }

  // Evaluates until `done` holds for the result; bounded.
  json evaluateUntil(std::string_view body, const std::function<bool(const json&)>& done) {
    const auto deadline = Clock::now() + 60s;
    json result;
    // The body runs at least once, and the last result is returned even when `done` never held, so
    // callers must check the value themselves. The deadline is looked at only between evaluations
    // and does not cut one short.
    do {
      result = evaluate(body);
      if (done(result)) break;
      std::this_thread::sleep_for(20ms);
    } while (Clock::now() < deadline);
    return result;
  }

  GtkShell shell_{kEnvironment};
  Options options_;
  PageLoads loads_;
};

// Error output is merged in, so when a tool fails its message is part of the text that the failed
// check prints.
std::string shellOutput(const std::string& command) {
  return test::CommandOutput(command + " 2>&1");
}

TEST_F(GtkShellTest, WindowFollowsTheLauncherSettings) {
  const auto folder = test::DisplaySession::Get()->Folder();
  std::string info, hints, background;
  test::Screenshot shot;
  // The X tools look the window up by its title, so they have to run in here, while it is open.
  // Only the texts they printed are checked afterwards.
  run([&] {
    info = shellOutput("xwininfo -name OrvaneLauncher");
    hints = shellOutput("xprop -name OrvaneLauncher WM_NORMAL_HINTS _MOTIF_WM_HINTS");
    // The page paints a moment after it has loaded.
    shot = test::DisplaySession::Get()->WaitForPaintedScreen(folder / "window.png");
    // Below the page's drag bar the transparent page shows the window's colour.
    background = shellOutput("import -window root -crop 1x1+640+600 +repage txt:-");
  });
  EXPECT_NE(info.find("Width: 1280"), std::string::npos) << info;
  EXPECT_NE(info.find("Height: 720"), std::string::npos) << info;
  EXPECT_NE(hints.find("program specified minimum size: 1280 by 720"), std::string::npos) << hints;
  // Motif hints: flags 0x2 (decorations given), decorations 0 (none).
  EXPECT_NE(hints.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0"), std::string::npos)
      << hints;
  // The picture is of the whole screen, so these two lines pin the size of the X screen. The
  // window's own size was checked through xwininfo above.
  EXPECT_EQ(shot.width, 1280);
  EXPECT_EQ(shot.height, 720);
  // The same limit that WaitForPaintedScreen waits for. If its minute ran out it returned the last
  // picture anyway, and a blank one is caught here.
  EXPECT_GT(shot.colours, 2) << "the window looks blank";
  // The pixel at 640,600 also misses the two links, which cover x 100 to 300 and lie between y 200
  // and 340, and the page's body sets no background. 23,22,20 is #171614.
  EXPECT_NE(background.find("(23,22,20)"), std::string::npos) << background;
}

TEST_F(GtkShellTest, SchemeServesThePageFilesAndAnswers404) {
  json page;
  run([&] {
    page = evaluate(R"js(
      const get = async (path) => {
        const r = await fetch(path);
        return { status: r.status, type: r.headers.get("content-type"), size: (await r.text()).length };
      };
      // A loaded machine may run the module a moment after the load event.
      for (let i = 0; i < 200 && window.moduleRan !== true; i++) await new Promise((r) => setTimeout(r, 50));
      return {
        address: location.href, secure: window.isSecureContext, subtle: typeof crypto.subtle?.digest,
        module: window.moduleRan === true,
        root: await get("/"), index: await get("/index.html"), script: await get("/app.js"),
        missing: await get("/assets/missing.js"),
      };
    )js");
  });
  EXPECT_EQ(page["address"], "orvane://app/") << page;
  EXPECT_EQ(page["secure"], true);
  // Browsers offer crypto.subtle only in a secure context, so this confirms by use what
  // isSecureContext claims.
  EXPECT_EQ(page["subtle"], "function");
  EXPECT_EQ(page["module"], true) << "the module script did not run";
  // Compares status, type and size together, so the checks on "index" below hold for "/" as well.
  EXPECT_EQ(page["root"], page["index"]);
  EXPECT_EQ(page["index"]["status"], 200);
  EXPECT_EQ(page["index"]["type"], "text/html; charset=utf-8");
  // The page measures the text in UTF-16 units while size() counts bytes. They agree only while
  // kIndex is pure ASCII; a single accented letter in the page would break this line.
  EXPECT_EQ(page["index"]["size"], kIndex.size());
  EXPECT_EQ(page["script"]["type"], "text/javascript; charset=utf-8");
  // fetch rejects on a network error, so getting a status at all shows that the scheme answered
  // the request for an unknown path with a real response.
  EXPECT_EQ(page["missing"]["status"], 404);
}

TEST_F(GtkShellTest, CallsSettleWithJsonTextOrTheErrorsText) {
  test::LogCapture logs;
  // This thread goes on to call Run, so it is the one the bound handlers must stay off.
  const auto mainThread = std::this_thread::get_id();
  std::mutex mutex;
  std::set<std::thread::id> callThreads;
  options_.bound = {
      {"Echo",
       [&](const json& arguments) -> Result<json> {
         // Calls may be handled on different threads, so the set needs a lock.
         std::lock_guard lock(mutex);
         callThreads.insert(std::this_thread::get_id());
         return json{{"arguments", arguments}};
       }},
      {"Fail",
       [](const json&) -> Result<json> { return Fail("unable to save session: {}", "disk full"); }},
  };
  json results;
  run([&] {
    // Each call is awaited before the next is sent, so the array's order is the order of the
    // calls. settle turns a rejection into {error}, which keeps one failing call from ending the
    // whole script.
    results = evaluate(R"js(
      return [
        await settle(post("Echo", 1, "two", { three: [3] })),
        await settle(post("Echo")),
        await settle(post("Fail")),
        await settle(post("Missing")),
        await settle(post("runtime.LogWarning", "said the page")),
        await settle(post(7)),
        typeof window.webkit?.messageHandlers?.orvane,
      ];
    )js");
  });
  ASSERT_TRUE(results.is_array()) << results;
  // The reply reaches the page as JSON text, not as an object, so "ok" holds a string. The call's
  // parameters arrive at the handler as one array, here [1,"two",{"three":[3]}].
  EXPECT_EQ(results[0], json({{"ok", R"({"arguments":[1,"two",{"three":[3]}]})"}}));
  // A call without parameters hands the handler an empty array, not null.
  EXPECT_EQ(results[1], json({{"ok", R"({"arguments":[]})"}}));
  EXPECT_EQ(results[2], json({{"error", "unable to save session: disk full"}}));
  EXPECT_EQ(results[3], json({{"error", "unknown operation: Missing"}}));
  // runtime.LogWarning is not in options_.bound: the shell answers such names itself, and a call
  // with nothing to return settles with the text "null".
  EXPECT_EQ(results[4], json({{"ok", "null"}}));
  // The method sent was the number 7, so the call is refused for its form and not looked up as an
  // unknown operation.
  EXPECT_EQ(results[5], json({{"error", "page call names no method"}}));
  EXPECT_EQ(results[6], "undefined") << "page scripts see the message handler";
  EXPECT_TRUE(logs.Contains("warning: said the page")) << logs.All();
  // Without this check the next one would also pass if no handler had run, since an empty set
  // contains nothing.
  EXPECT_FALSE(callThreads.empty());
  EXPECT_FALSE(callThreads.contains(mainThread)) << "a call ran on the main thread";
}

TEST_F(GtkShellTest, ABlockedCallLeavesOtherCallsFree) {
  std::mutex mutex;
  std::condition_variable released;
  bool open = false;
  options_.bound = {
      {"Wait",
       [&](const json&) -> Result<json> {
         std::unique_lock lock(mutex);
         // Waiting gives up the mutex, which lets Release take it. If calls were served one after
         // another, Release would be stuck behind this one; the 30 second limit then turns the
         // deadlock into an error reply that fails the comparison below.
         if (!released.wait_for(lock, 30s, [&] { return open; })) return Fail("never released");
         return json("released");
       }},
      {"Release",
       [&](const json&) -> Result<json> {
         std::lock_guard lock(mutex);
         open = true;
         released.notify_all();
         return json("done");
       }},
  };
  json results;
  run([&] {
    // "Wait" is sent first but awaited last, so Release must be answered while Wait is still
    // blocked.
    results = evaluate(R"js(
      const waiting = settle(post("Wait"));
      const release = await settle(post("Release"));
      return [await waiting, release];
    )js");
  });
  // The handlers return JSON strings and replies are JSON text, hence the second pair of quotes
  // inside each "ok".
  EXPECT_EQ(results, json::parse(R"([{"ok":"\"released\""},{"ok":"\"done\""}])")) << results;
}

// The window shows only the launcher's page: a script that hands it to
// another site is refused, and the page keeps its bridge.
TEST_F(GtkShellTest, ThePageCannotHandTheWindowToAnotherSite) {
  test::LogCapture logs;
  httplib::Server outside;
  std::atomic<int> visits{0};
  outside.Get("/signin", [&](const httplib::Request&, httplib::Response& res) {
    ++visits;
    res.set_content("<!doctype html><title>sign in</title><p>identity platform</p>", "text/html");
  });
  // Binding comes before the thread starts, so the port is known here and a connection made before
  // the server listens in earnest is not lost to a race.
  const int port = outside.bind_to_any_port("127.0.0.1");
  // Has to stay ahead of the thread: a failed ASSERT returns from the test, and destroying a
  // std::thread that has not been joined ends the process.
  ASSERT_GT(port, 0);
  std::thread serving([&] { outside.listen_after_bind(); });
  const std::string origin = "http://127.0.0.1:" + std::to_string(port);

  std::atomic<int> secretCalls{0};
  options_.bound = {
      {"Secret", [&](const json&) -> Result<json> { return json(++secretCalls); }},
  };
  json before, address, after;
  run([&] {
    // The handler returns its own running count, so the "1" here and the "2" after the attempt
    // show that both calls got through and that nothing else called in between.
    before = evaluate(R"js(return await settle(post("Secret"));)js");
    // The script only starts the navigation and returns null; its result is not used. The "hush"
    // in the address is a marker that is looked for in the log later.
    evaluate("location.href = '" + origin + "/signin?code=hush'; return null;");
    // Give a navigation time to happen, were it allowed.
    address = evaluate(R"js(
      await new Promise((r) => setTimeout(r, 1000));
      return location.href;
    )js");
    after = evaluate(R"js(return await settle(post("Secret"));)js");
  });
  // listen_after_bind returns only once the server is stopped, so joining first would hang.
  outside.stop();
  serving.join();

  EXPECT_EQ(before, json({{"ok", "1"}}));
  EXPECT_EQ(address, "orvane://app/");
  EXPECT_EQ(after, json({{"ok", "2"}}));
  // The outside server was not even asked: the navigation was refused before a request went out,
  // not after the answer arrived.
  EXPECT_EQ(visits, 0);
  // The log line names scheme, host and port only; the path and the parameters are left out.
  EXPECT_TRUE(logs.Contains("refused to open " + origin + " in the launcher's window"));
  EXPECT_FALSE(logs.Contains("hush")) << "the address's parameters reached the log";
}

TEST_F(GtkShellTest, AFrameInTheLauncherPageIsBlockedAndNeverReachesTheBridge) {
  std::atomic<int> secretCalls{0};
  options_.bound = {
      {"Secret", [&](const json&) -> Result<json> { return json(++secretCalls); }},
  };
  json frame;
  run([&] {
    // The frame would try three ways in: a message to its parent, a message to its own window, and
    // the native message handler. The pause gives it time to load and try all three before the top
    // page makes its own call.
    frame = evaluate(R"js(
      const iframe = document.createElement("iframe");
      iframe.src = "/frame.html";
      document.body.appendChild(iframe);
      await new Promise((r) => setTimeout(r, 1500));
      let ran = false;
      try { ran = iframe.contentWindow.frameRan === true; } catch (e) { ran = "unreadable"; }
      return { ran, top: await settle(post("Secret")) };
    )js");
  });
  // Either false or "unreadable" will do. The latter means that reading the frame's window threw,
  // as it does when the frame holds a document of another origin.
  EXPECT_NE(frame["ran"], true) << frame;
  EXPECT_EQ(frame["top"], json({{"ok", "1"}})) << "the top page still calls";
  // A call from the frame before the top page's would have made that reply "2", and one after it
  // would have raised this count, so the two checks together cover both orders.
  EXPECT_EQ(secretCalls, 1) << "the frame's call reached the bridge";
}

// An image server on 127.0.0.1 that counts what it is asked.
class ImageHost {
 public:
  ImageHost() {
    server_.Get("/dot.svg", [this](const httplib::Request&, httplib::Response& res) {
      ++asked;
      res.set_content(std::string(kImage), "image/svg+xml");
    });
    // The port is stored before the serving thread exists, so Address() can be used as soon as the
    // constructor is done.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::jthread([this] { server_.listen_after_bind(); });
  }
  // Stopping makes listen_after_bind return. The jthread then joins as the members are destroyed;
  // without the stop that join would not end.
  ~ImageHost() { server_.stop(); }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Raised on the server's threads and read by the test, hence atomic.
  std::atomic<int> asked{0};

 private:
  httplib::Server server_;
  int port_ = 0;
  // Keep this member last: members are destroyed in reverse order, so the thread is joined while
  // server_ still exists.
  std::jthread thread_;
};

TEST_F(GtkShellTest, ImagesComeOnlyFromThePageAndItsSources) {
  // The two hosts differ only in their port, so the test also shows that allowing one port of an
  // address does not allow another.
  ImageHost site, outside;
  // The source is given with the path /news, yet the image is fetched from /dot.svg: a source
  // allows its whole origin, not just the path it names.
  options_.imageSources = {site.Address() + "/news"};
  json shown;
  run([&] {
    // An image that fails to load resolves to false instead of rejecting, so all three answers
    // come back together.
    shown = evaluate(R"js(
      const shows = (src) => new Promise((done) => {
        const image = new Image();
        image.onload = () => done(true);
        image.onerror = () => done(false);
        image.src = src;
      });
      return {
        own: await shows("/dot.svg"),
        site: await shows(")js" +
                     site.Address() + R"js(/dot.svg"),
        outside: await shows(")js" +
                     outside.Address() + R"js(/dot.svg"),
      };
    )js");
  });
  EXPECT_EQ(shown, json({{"own", true}, {"site", true}, {"outside", false}})) << shown;
  EXPECT_EQ(site.asked, 1);
  // onerror alone would not tell a blocked request from a failed one. A count of zero shows that
  // nothing was sent.
  EXPECT_EQ(outside.asked, 0) << "the outside host heard from the page";
}

TEST_F(GtkShellTest, LinksGoToTheSystemBrowserAndNewWindowsAreRefused) {
  test::LogCapture logs;
  test::XPointer pointer;
  ASSERT_TRUE(pointer.Connected());
  const auto* session = test::DisplaySession::Get();
  const auto opened = [&](const std::string& address) {
    const auto all = session->OpenedAddresses();
    return std::find(all.begin(), all.end(), address) != all.end();
  };
  // The browser records addresses in its own time and the log is written by the shell, so both are
  // polled. It returns as soon as `done` holds, or false after a minute.
  const auto waitFor = [](const std::function<bool()>& done) {
    for (const auto deadline = Clock::now() + 60s; Clock::now() < deadline;) {
      if (done()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  };
  json runtimeCalls, address;
  bool linkOpened = false, webCallOpened = false, popupRefused = false;
  run([&] {
    // The centre of the link: left 100 plus half of 200, top 200 plus half of 40. This relies on
    // the window standing at the screen's top left corner.
    pointer.Click(200, 220);  // the link #out
    linkOpened = waitFor([&] { return opened("https://example.invalid/news"); });
    pointer.Click(200, 320);  // the link #blank, target _blank
    popupRefused =
        waitFor([&] { return logs.Contains("refused to open http://popup.invalid in"); });
    runtimeCalls = evaluate(R"js(
      return [
        await settle(post("runtime.BrowserOpenURL", "file:///etc/passwd")),
        await settle(post("runtime.BrowserOpenURL", "http://example.invalid/forum")),
      ];
    )js");
    webCallOpened = waitFor([&] { return opened("http://example.invalid/forum"); });
    address = evaluate("return location.href;");
  });
  EXPECT_TRUE(linkOpened) << "the link did not reach the system browser";
  EXPECT_TRUE(popupRefused) << logs.All();
  EXPECT_TRUE(webCallOpened);
  // The page gets the same "null" for the refused file address as for the one that was opened;
  // only the log tells them apart.
  EXPECT_EQ(runtimeCalls, json::parse(R"([{"ok":"null"},{"ok":"null"}])"));
  EXPECT_FALSE(opened("file:///etc/passwd"));
  EXPECT_TRUE(logs.Contains("only http and https addresses are opened")) << logs.All();
  EXPECT_EQ(address, "orvane://app/") << "a link took the web view away from the launcher";
}

TEST_F(GtkShellTest, DragRegionMovesTheWindowAndNoDragExempts) {
  test::XPointer pointer;
  ASSERT_TRUE(pointer.Connected());
  std::optional<std::pair<int, int>> start, dragged, afterExempt;
  json downOnBar, backOnPage, heldAfterDrag, downOnButton, movedOverButton;
  run([&] {
    start = pointer.WindowPosition("OrvaneLauncher");
    // Leaving early still closes the window, because run() quits after `drive` returns. The
    // ASSERT_TRUE(start) below then reports the missing position.
    if (!start) return;
    // Press on the bar, wait until the page has seen it, then move until the
    // window follows the pointer.
    const int x0 = start->first + 600, y0 = start->second + 30;
    // 600,30 inside the window is on the bar, which is 60 high, and well to the right of the
    // exempt button, which covers x 300 to 420.
    pointer.MoveTo(x0, y0);
    pointer.Press();
    // Moving before the page has handled the press could lose the start of the drag, so the page
    // has to report the element that was hit first.
    downOnBar =
        evaluateUntil("return window.lastDown ?? null;", [](const json& r) { return r == "drag"; });
    const std::pair<int, int> target{start->first + 100, start->second + 80};
    for (const auto deadline = Clock::now() + 60s;
         Clock::now() < deadline && pointer.WindowPosition("OrvaneLauncher") != target;) {
      // The pointer steps one pixel aside and back, so each turn makes real motion even when it
      // already stands at the goal. It ends 100,80 from where it was pressed, which is how far the
      // window should have moved.
      pointer.MoveTo(x0 + 101, y0 + 80);
      pointer.MoveTo(x0 + 100, y0 + 80);
      std::this_thread::sleep_for(20ms);
    }
    pointer.Release();
    dragged = pointer.WindowPosition("OrvaneLauncher");
    if (!dragged) return;

    // The move's grab ends with the release; once the page sees the pointer
    // again, press the button inside the bar, which is exempt.
    const int bx = dragged->first + 360, by = dragged->second + 30;
    // The page reports positions relative to the window, so 360,30 appears only once it gets
    // pointer events again and the window stands where `dragged` says. That point is the centre of
    // the exempt button.
    for (const auto deadline = Clock::now() + 60s; Clock::now() < deadline;) {
      pointer.MoveTo(bx + 1, by);
      pointer.MoveTo(bx, by);
      std::this_thread::sleep_for(20ms);
      backOnPage = evaluate("return window.lastMove ?? null;");
      if (backOnPage == json::array({360, 30})) break;
    }
    heldAfterDrag = evaluate("return window.buttonsHeld;");
    pointer.MoveTo(bx, by);
    pointer.Press();
    downOnButton = evaluateUntil("return window.lastDown ?? null;",
                                 [](const json& r) { return r == "nodrag"; });
    // From 360,30 this leads to 410,130 on the page if the window stays put. A window that
    // followed the pointer would keep the page's reading near 360,30.
    pointer.MoveTo(bx + 50, by + 100);
    movedOverButton = evaluateUntil("return window.lastMove ?? null;", [](const json& r) {
      return r == json::array({410, 130});
    });
    // Read while the button is still held, when a wrongly started drag would still have hold of
    // the window.
    afterExempt = pointer.WindowPosition("OrvaneLauncher");
    pointer.Release();
  });
  ASSERT_TRUE(start);
  EXPECT_EQ(downOnBar, "drag");
  ASSERT_TRUE(dragged);
  EXPECT_EQ(*dragged, std::pair(start->first + 100, start->second + 80));
  EXPECT_EQ(backOnPage, json::array({360, 30})) << "the page lost the pointer after the drag";
  EXPECT_EQ(heldAfterDrag, 0) << "the page still thinks the button is down after the drag";
  EXPECT_EQ(downOnButton, "nodrag");
  EXPECT_EQ(movedOverButton, json::array({410, 130}));
  EXPECT_EQ(afterExempt, dragged) << "a press on an app-no-drag element moved the window";
}

// What a second launcher start asks of the first: its window comes to the
// front, above a window that covered it.
TEST_F(GtkShellTest, PresentBringsTheWindowAboveOneThatCoveredIt) {
  test::XStacking stacking;
  ASSERT_TRUE(stacking.Connected());
  // The list runs from the bottom up, so the top window is its last name. An empty list counts as
  // "not on top".
  const auto isTop = [&](const std::string& name) {
    const auto names = stacking.NamesFromBottom();
    return !names.empty() && names.back() == name;
  };
  bool covered = false, presented = false;
  run([&] {
    stacking.Cover("cover");
    // Confirms that the launcher really was covered. Otherwise the wait below could succeed
    // without WindowPresent having done anything.
    covered = isTop("cover");
    shell_.WindowPresent();
    // The restacking is not finished when WindowPresent returns, so the order is read again until
    // the launcher is on top or 30 seconds have passed.
    for (const auto deadline = Clock::now() + 30s; Clock::now() < deadline && !presented;) {
      std::this_thread::sleep_for(20ms);
      presented = isTop("OrvaneLauncher");
    }
  });
  EXPECT_TRUE(covered) << testing::PrintToString(stacking.NamesFromBottom());
  EXPECT_TRUE(presented) << testing::PrintToString(stacking.NamesFromBottom());
}

TEST_F(GtkShellTest, HooksRunInOrderAndThePageCanQuit) {
  const auto mainThread = std::this_thread::get_id();
  std::mutex mutex;
  std::vector<std::string> events;
  // The hooks run on different threads, so the shared list is guarded.
  const auto note = [&](std::string event) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(event));
  };
  std::thread::id startupThread;
  platform::EnvironmentInfo seen;
  std::promise<void> startupDone;
  // Replaces the hook from SetUp and therefore has to count the load itself, or WaitFor in
  // onStartup would time out. The note comes before the count, so "page loaded" is on the list
  // before the start-up thread can ask to quit.
  options_.onDomReady = [&] {
    note("page loaded");
    loads_.Add();
  };
  options_.onShutdown = [&](Runtime& runtime) {
    note("shutdown");
    seen = runtime.Environment();
  };
  options_.onStartup = [&](Context, Runtime&) {
    startupThread = std::this_thread::get_id();
    note("startup");
    if (loads_.WaitFor(1)) {
      // The page's own quit; the window closes before the call can answer.
      (void)evaluate(R"js(post("runtime.Quit"); return null;)js");
    }
    // Set whether or not the page loaded, so the wait after Run reports only a start-up hook that
    // never finished.
    startupDone.set_value();
  };
  auto ran = shell_.Run(options_);
  ASSERT_TRUE(ran) << ran.error().Message();
  note("run returned");
  // The start-up hook uses locals of this test and may still be waiting for its last script when
  // the window closes, so the test waits for it here.
  EXPECT_EQ(startupDone.get_future().wait_for(60s), std::future_status::ready);
  EXPECT_EQ(events,
            (std::vector<std::string>{"startup", "page loaded", "shutdown", "run returned"}));
  EXPECT_NE(startupThread, mainThread);
  EXPECT_EQ(seen, kEnvironment);
  EXPECT_FALSE(shell_.EvaluateScript("return 1;", 2s)) << "a closed window still answers";
}

}  // namespace
}  // namespace orvane::shell::gtk
