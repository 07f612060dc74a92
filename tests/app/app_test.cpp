#include "app/app.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <future>
#include <thread>

#include "support/app_harness.hpp"
#include "support/log_capture.hpp"
#include "support/memory_key_store.hpp"
#include "support/temp_dir.hpp"

namespace orvane::app {
namespace {

using namespace std::chrono_literals;

using test::FakeRuntime;

// An App started as the shell starts it, with its own user folders.
class AppWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings settings = Settings::Production();
    settings.build.appName = folders.AppName();
    app = std::make_unique<App>(AppOptions{.settings = std::move(settings),
                                           .keyStore = std::make_shared<test::MemoryKeyStore>()});
    engine = std::jthread([this] { app->startup(ctx, runtime); });
  }
  void TearDown() override {
    ctx.Cancel();
    engine = {};
  }
  std::future<Result<nlohmann::json>> state() {
    return std::async(std::launch::async, [this] { return app->State(); });
  }

  test::TempDir home;
  test::UserFolders folders{home.Path()};
  FakeRuntime runtime;
  Context ctx = Context::Background().WithCancel();
  std::unique_ptr<App> app;
  std::jthread engine;
};

TEST_F(AppWorld, FoldersAreMadeOwnerAndGroupOnly) {
  auto first = state();
  ASSERT_TRUE(app->JSReady());
  ASSERT_TRUE(first.get());
  for (const auto& dir : {folders.Cache(), folders.Config()}) {
    const auto status = std::filesystem::status(dir);
    ASSERT_TRUE(std::filesystem::is_directory(status)) << dir;
    EXPECT_EQ(status.permissions() & std::filesystem::perms::all, std::filesystem::perms(0750))
        << dir;
  }
}

TEST_F(AppWorld, FirstRunToLoggedOutThroughTheBoundOperations) {
  auto first = state();
  ASSERT_TRUE(app->JSReady());
  auto bootstrap = first.get();
  ASSERT_TRUE(bootstrap) << bootstrap.error().Message();
  EXPECT_EQ(
      *bootstrap,
      nlohmann::json::parse(
          R"({"component":"Bootstrap","env":{"arch":"amd64","buildType":"dev","platform":"linux"},
      "popup":null,"session":{"first_run":false,"last_error":null,"profile":{}}})"));
  auto second = state();
  ASSERT_TRUE(app->Continue());
  auto out = second.get();
  EXPECT_EQ((*out)["component"], "LoggedOut");
  EXPECT_TRUE((*out)["login_redirect"].is_null());
  EXPECT_TRUE(std::filesystem::exists(folders.Config() / "sess.json"));
}

TEST_F(AppWorld, NewerStateCallCancelsTheWaitingOne) {
  auto older = state();
  std::this_thread::sleep_for(100ms);  // let it wait
  auto newer = state();
  // The older call ends with an error although JSReady has not been called yet; the first state
  // then goes to the newer call.
  auto cancelled = older.get();
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().Message(), "state call was canceled by another state call");
  ASSERT_TRUE(app->JSReady());
  auto taken = newer.get();
  ASSERT_TRUE(taken) << taken.error().Message();
  EXPECT_EQ((*taken)["component"], "Bootstrap");
}

TEST_F(AppWorld, LeftoverCancelNeverCancelsTheNewerCall) {
  auto first = state();
  ASSERT_TRUE(app->JSReady());
  ASSERT_TRUE(first.get());
  // Race a publication against a newer call many times: when the waiting call
  // wins the state, the newer call's cancel is left over and must not end it.
  test::LogCapture logs;
  // Counts the captured lines that mention waiting. A rise over the earlier count shows that the
  // older call is in place.
  auto waiting = [&] {
    const auto lines = logs.Lines();
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("waiting") != std::string::npos;
    });
  };
  for (int round = 0; round < 40; ++round) {
    const auto before = waiting();
    auto older = state();
    // Polls in steps of 1 ms, 10000 at most, so a round goes on after some ten seconds even if the
    // line never comes.
    for (int i = 0; i < 10000 && waiting() == before; ++i) std::this_thread::sleep_for(1ms);
    auto publish = std::async(std::launch::async, [this] { return app->Continue(); });
    auto newer = state();
    ASSERT_TRUE(publish.get());
    // The older call won the first state, so the newer one needs a second Continue to have
    // anything to return.
    if (auto a = older.get(); a) {
      auto again = std::async(std::launch::async, [this] { return app->Continue(); });
      auto b = newer.get();
      ASSERT_TRUE(b) << "round " << round << ": " << b.error().Message();
      ASSERT_TRUE(again.get());
    } else {
      // The newer call cancelled the older one first, so the single publication is left for it.
      EXPECT_EQ(a.error().Message(), "state call was canceled by another state call");
      auto b = newer.get();
      ASSERT_TRUE(b) << "round " << round << ": " << b.error().Message();
    }
  }
}

TEST_F(AppWorld, SettingsAreStoredThroughTheBoundCallsAndBadOnesRefused) {
  const auto operations = app->Operations();
  const auto call = [&](const char* name, nlohmann::json arguments) {
    return operations.at(name)(arguments);
  };
  auto shown = call("GetSettings", nlohmann::json::array());
  ASSERT_TRUE(shown) << shown.error().Message();
  EXPECT_EQ((*shown)["memoryMB"], 4092);
  EXPECT_EQ((*shown)["version"], Settings::Production().build.version);
  EXPECT_GT((*shown)["machineMemoryMB"].get<int>(), 0);

  auto saved = call("SaveSettings", nlohmann::json::array({{{"memoryMB", 2048}}}));
  ASSERT_TRUE(saved) << saved.error().Message();
  EXPECT_EQ((*saved)["memoryMB"], 2048);
  EXPECT_FALSE(call("SaveSettings", nlohmann::json::array({{{"memoryMB", 1}}})));
  EXPECT_FALSE(call("SaveSettings", nlohmann::json::array()));
  EXPECT_EQ(SettingsFile(folders.Config() / "settings.json", std::nullopt).Get().memoryMB, 2048);
  EXPECT_FALSE(call("OpenGameFolder", nlohmann::json::array())) << "no modpack chosen yet";
}

TEST_F(AppWorld, RestartSelfQuitsAndMetaStatesAreEmpty) {
  ASSERT_TRUE(app->RestartSelf());
  EXPECT_EQ(runtime.quits, 1);
  EXPECT_EQ(app->MetaStates(),
            nlohmann::json::parse("[null,null,null,null,null,null,null,null,null,null,null,null]"));
}

TEST(AppNews, TheBoundCallFetchesTheCommunitySite) {
  httplib::Server site;
  site.Get("/news_test.php", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html><body><p>Patch day</p></body></html>", "text/html");
  });
  const int port = site.bind_to_any_port("127.0.0.1");
  std::jthread serving([&] { site.listen_after_bind(); });

  AppOptions options{.settings = Settings::Production(),
                     .keyStore = std::make_shared<test::MemoryKeyStore>()};
  options.settings.newsSite = "http://127.0.0.1:" + std::to_string(port);
  App app(std::move(options));
  auto news = app.Operations().at("GetNews")(nlohmann::json::array());
  site.stop();
  ASSERT_TRUE(news) << news.error().Message();
  EXPECT_EQ(*news, (nlohmann::json{{"news", "<p>Patch day</p>"}}));
}

// The system's reason comes before the path; its words are the system's own
// (Wine says "Path not found").
TEST(MakeAppDir, FileInTheWayEndsTheProcess) {
  test::TempDir dir;
  test::WriteFile(dir / "OrvaneLauncher", "not a folder");
  EXPECT_EXIT(MakeAppDir(dir / "OrvaneLauncher"), ::testing::ExitedWithCode(1),
              "app dir is not a dir");
  EXPECT_EXIT(MakeAppDir(dir / "missing" / "OrvaneLauncher"), ::testing::ExitedWithCode(1),
              "unable to create app dir: .+; .*missing");
}

}  // namespace
}  // namespace orvane::app
