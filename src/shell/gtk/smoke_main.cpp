// orvane-gtk-smoke: the launcher's window on the embedded page, with stand-in
// operations in place of the application object. JSReady publishes one
// bootstrap state; State long-polls for it the way the application does.
//
// --probe: once the page has drawn the bootstrap screen, prints how long that
// took from process start, checks that a call blocking for a second leaves a
// second call free, prints the page's language and its welcome button's text,
// prints "probe: ready", and quits through the page's own
// quit call when a line "quit" arrives on standard input.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "app/settings.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "util/log.hpp"

namespace {

using namespace orvane;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

const Clock::time_point processStart = Clock::now();

// One bootstrap state per JSReady; a newer State call displaces a waiting one.
class StandInState {
 public:
  explicit StandInState(platform::EnvironmentInfo env) : env_(std::move(env)) {}

  void Publish() {
    std::lock_guard lock(mutex_);
    pending_ = true;
    changed_.notify_all();
  }

  Result<json> Take() {
    std::unique_lock lock(mutex_);
    const auto ticket = ++ticket_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return pending_ || ticket_ != ticket; });
    if (ticket_ != ticket) return Fail("state call was canceled by another state call");
    pending_ = false;
    return json{
        {"component", "Bootstrap"}, {"session", nullptr}, {"env", env_}, {"popup", nullptr}};
  }

 private:
  const platform::EnvironmentInfo env_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool pending_ = false;
  unsigned long ticket_ = 0;
};

long long millisSinceStart() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - processStart).count();
}

void probe(shell::gtk::GtkShell& shell) {
  const auto deadline = Clock::now() + std::chrono::seconds(90);
  for (;;) {
    // Drawn: the bootstrap state's screen (welcome, as no popup is set) is in
    // the document and a frame has been painted since.
    auto shown = shell.EvaluateScript(R"js(
      if (!document.getElementById("welcomeContainer")) return null;
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      return "Bootstrap";
    )js");
    if (shown && *shown == "\"Bootstrap\"") break;
    if (Clock::now() > deadline) {
      std::cout << "probe: the bootstrap screen was not drawn" << std::endl;
      shell.Quit();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::cout << "probe: first state drawn after " << millisSinceStart() << " ms" << std::endl;

  auto timing = shell.EvaluateScript(R"js(
    const call = (method) => new Promise((resolve) => {
      const id = Math.random();
      window.addEventListener("message", (event) => {
        if (event.source === window && event.data?.orvaneReply === id) resolve(event.data);
      });
      window.postMessage({ orvaneCall: id, method, params: [] }, "*");
    });
    const started = performance.now();
    const slow = call("Sleep");
    await call("GetNews");
    const second = performance.now() - started;
    await slow;
    return { second: Math.round(second), both: Math.round(performance.now() - started) };
  )js");
  std::cout << "probe: calls " << (timing ? *timing : timing.error().Message()) << std::endl;
  auto language = shell.EvaluateScript(
      "return [document.documentElement.lang, "
      "document.getElementById('welcomeButton').textContent.trim()].join(' ');");
  std::cout << "probe: language " << (language ? *language : language.error().Message())
            << std::endl;
  std::cout << "probe: ready" << std::endl;

  for (std::string line; std::getline(std::cin, line);) {
    if (line != "quit") continue;
    // The page's own quit; the window closing ends the script without a reply.
    (void)shell.EvaluateScript(
        "window.postMessage({ orvaneCall: -1, method: 'runtime.Quit', params: [] }, '*'); "
        "await new Promise(() => {});",
        std::chrono::seconds(5));
    return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  log::SetLevel(spdlog::level::trace);
  const bool probing = argc > 1 && std::string_view(argv[1]) == "--probe";

  // Both live until the process ends: page calls (a waiting State above all)
  // may still be running on their threads when the window has closed.
  const auto build = app::Settings::Production().build;
  auto& shell = *new shell::gtk::GtkShell(shell::gtk::CurrentEnvironment(build.type));
  auto& state = *new StandInState(shell.Environment());
  const auto none = [](std::string_view name) {
    return [name](const json&) -> Result<json> {
      log::Info("stand-in operation {}", name);
      return json(nullptr);
    };
  };

  shell::Options options;
  options.storageName = build.appName;
  options.assets = shell::EmbeddedAssets();
  options.onStartup = [&](Context, shell::Runtime&) {
    if (probing) probe(shell);
  };
  options.onDomReady = [] { log::Info("page loaded"); };
  options.onShutdown = [](shell::Runtime&) { log::Info("window closed"); };
  options.bound = {
      {"JSReady",
       [&](const json&) -> Result<json> {
         state.Publish();
         return json(nullptr);
       }},
      {"State", [&](const json&) { return state.Take(); }},
      {"GetNews",
       [](const json&) -> Result<json> {
         return json{{"news", "<p>No news in the smoke run.</p>"}};
       }},
      {"Sleep",
       [](const json&) -> Result<json> {
         std::this_thread::sleep_for(std::chrono::seconds(1));
         return json("slept");
       }},
  };
  for (const char* name :
       {"SelfUpdate", "Continue", "LoginMicrosoft", "CancelLogin", "OpenLoginPage",
        "OpenServerSelector", "CloseServerSelector", "SelectServer", "RunGame", "RestartSelf"}) {
    options.bound.emplace(name, none(name));
  }

  if (auto ran = shell.Run(options); !ran) {
    std::cerr << "Error: " << ran.error().Message() << std::endl;
    return 1;
  }
  return 0;
}
