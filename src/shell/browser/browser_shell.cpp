#include "shell/browser/browser_shell.hpp"

#include <openssl/crypto.h>

#include <cstdio>
#include <thread>

#include "platform/system_browser.hpp"
#include "util/log.hpp"
#include "util/random.hpp"

namespace orvane::shell {

namespace {
bool sameSecret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Every call runs on its own thread: State long-polls and signal posts wait,
// so a fixed pool could be used up by waiting calls. The count of running
// calls outlives the queue, which the server deletes when it stops listening.
class ThreadPerRequest : public httplib::TaskQueue {
 public:
  explicit ThreadPerRequest(std::shared_ptr<BrowserShell::RunningCalls> calls)
      : calls_(std::move(calls)) {}
  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard lock(calls_->mu);
      ++calls_->running;
    }
    std::thread([calls = calls_, fn = std::move(fn)] {
      fn();
      std::lock_guard lock(calls->mu);
      if (--calls->running == 0) calls->idle.notify_all();
    }).detach();
  }
  void shutdown() override {
    // Calls still waiting (a State long-poll) end once the application has shut down.
  }

 private:
  std::shared_ptr<BrowserShell::RunningCalls> calls_;
};

// Why a request did not come from the page's own top frame, if it did not.
// Browsers set these headers on every fetch; a frame of another origin, a
// form or a navigation aimed at the bridge shows in them.
std::optional<std::string> notFromTopPage(const httplib::Request& req, const std::string& origin) {
  if (req.has_header("Origin") && req.get_header_value("Origin") != origin)
    return "origin " + req.get_header_value("Origin");
  if (req.has_header("Sec-Fetch-Site") && req.get_header_value("Sec-Fetch-Site") != "same-origin")
    return "site " + req.get_header_value("Sec-Fetch-Site");
  if (req.has_header("Sec-Fetch-Dest") && req.get_header_value("Sec-Fetch-Dest") != "empty")
    return "destination " + req.get_header_value("Sec-Fetch-Dest");
  return std::nullopt;
}

}  // namespace

BrowserShell::BrowserShell(Config config) : config_(std::move(config)) {}

BrowserShell::~BrowserShell() {
  // Calls still being answered use the server and this shell: let them finish.
  std::unique_lock lock(calls_->mu);
  if (!calls_->idle.wait_for(lock, kCallsDrainLimit, [&] { return calls_->running == 0; }))
    log::Warning("{} page calls still running as the shell goes", calls_->running);
}

void BrowserShell::Quit() {
  log::Info("[RUNTIME] Quit");
  stopServing();
}

void BrowserShell::stopServing() {
  // The server ignores a stop that comes before it runs.
  while (!server_.is_running() && !served_)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  server_.stop();
}
void BrowserShell::WindowMinimise() {
  log::Info("[RUNTIME] WindowMinimise");
}
// The page lives in the player's browser, which this shell cannot raise.
void BrowserShell::WindowPresent() {
  log::Info("[RUNTIME] WindowPresent");
}
void BrowserShell::WindowToggleMaximise() {
  log::Info("[RUNTIME] WindowToggleMaximise");
}
void BrowserShell::openInBrowser(const std::string& url) {
  log::Info("[RUNTIME] BrowserOpenURL {}", LoggedAddress(url));
  // Web addresses come checked from BrowserOpenURL; the rest are the file://
  // addresses the launcher makes of its own files and folders.
  auto opened =
      IsWebAddress(url) ? platform::OpenInSystemBrowser(url) : platform::OpenLauncherFile(url);
  if (!opened) log::Warning("unable to open the address in the browser: {}", opened.error());
}

std::string BrowserShell::Address() const {
  std::lock_guard lock(mu_);
  return fmt::format("http://127.0.0.1:{}/?token={}", port_, config_.token);
}

bool BrowserShell::WaitUntilListening() const {
  std::unique_lock lock(mu_);
  listening_.wait(lock, [&] { return port_ != 0; });
  return port_ > 0;
}

Result<> BrowserShell::open(const Options& options) {
  if (config_.token.empty()) {
    auto token = RandomHex(16);
    if (!token) {
      {
        std::lock_guard lock(mu_);
        port_ = -1;
      }
      listening_.notify_all();
      return Fail(Wrap(token.error(), "unable to make the bridge token: {}", token.error()));
    }
    config_.token = std::move(*token);
  }
  server_.new_task_queue = [calls = calls_] { return new ThreadPerRequest(calls); };
  server_.set_read_timeout(600, 0);
  server_.set_write_timeout(600, 0);
  server_.set_payload_max_length(kMaxCallBody);
  server_.set_default_headers(
      {{"Content-Security-Policy", PagePolicy(options.imageSources)}, {"X-Frame-Options", "DENY"}});

  server_.Get(R"(/.*)",
              [assets = options.assets](const httplib::Request& req, httplib::Response& res) {
                const Asset* asset = FindAsset(assets, req.path);
                if (asset == nullptr) {
                  res.status = 404;
                  res.set_content("not found", "text/plain");
                  return;
                }
                res.set_content(std::string(asset->data), std::string(ContentType(asset->path)));
              });

  server_.Post(R"(/bridge/([A-Za-z.]+))", [this, bound = options.bound](const httplib::Request& req,
                                                                        httplib::Response& res) {
    if (!sameSecret(req.get_header_value("X-Orvane-Token"), config_.token)) {
      res.status = 403;
      res.set_content(R"({"error":"forbidden"})", "application/json");
      return;
    }
    if (auto why = notFromTopPage(req, origin_)) {
      log::Warning("refused page call {}: not from the launcher's page ({})", req.matches[1].str(),
                   *why);
      res.status = 403;
      res.set_content(R"({"error":"forbidden"})", "application/json");
      return;
    }
    auto arguments = nlohmann::json::parse(req.body.empty() ? "[]" : req.body, nullptr, false);
    if (arguments.is_discarded() || !arguments.is_array()) {
      res.status = 400;
      res.set_content(R"({"error":"arguments must be a JSON array"})", "application/json");
      return;
    }
    auto result = DispatchCall(*this, bound, req.matches[1].str(), arguments);
    if (!result) {
      res.status = 500;
      res.set_content(nlohmann::json{{"error", result.error().Message()}}.dump(),
                      "application/json");
      return;
    }
    res.set_content(result->dump(), "application/json");
  });

  int port = config_.port;
  if (port == 0) {
    port = server_.bind_to_any_port("127.0.0.1");
  } else if (!server_.bind_to_port("127.0.0.1", port)) {
    port = -1;
  }
  {
    std::lock_guard lock(mu_);
    port_ = port > 0 ? port : -1;
  }
  listening_.notify_all();
  if (port <= 0) return Fail("unable to listen on 127.0.0.1:{}", config_.port);
  // Set before serving starts; the request threads only read it.
  origin_ = fmt::format("http://127.0.0.1:{}", port);
  std::printf("orvane-browser listening on %s\n", Address().c_str());
  std::fflush(stdout);
  return {};
}

void BrowserShell::loop() {
  server_.listen_after_bind();
  served_ = true;
}

}  // namespace orvane::shell
