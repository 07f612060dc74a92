/*
 * Runs the flow engine on a thread of its own and drives it by signals, judging progress from the
 * states it sends back as page JSON. Each step posts one signal, then blocks in waitFor until a
 * state meets its condition. The states read are kept in seen_, from which Select builds its
 * history and waitFor its failure message. Waits and posts hang on ctx_, so cancelling it releases
 * them. Steps must be called one at a time, as seen_ and posters_ have no lock.
 */
#include "launcher_run.hpp"

#include "app/game_services.hpp"
#include "platform/environment_info.hpp"
#include "sync/grpc_client.hpp"

namespace orvane::reliability {

using nlohmann::json;

// Absent values come back as null, which equals neither a string nor true or false, so the
// conditions below simply fail on states that lack a field.
json Field(const json& j, const std::string& pointer) {
  const json::json_pointer at(pointer);
  return j.contains(at) ? j.at(at) : json();
}

Result<std::unique_ptr<LauncherRun>> LauncherRun::Start(LauncherSettings settings,
                                                        std::chrono::seconds limit) {
  std::unique_ptr<LauncherRun> run(new LauncherRun());
  run->settings_ = std::move(settings);
  auto client = sync::OpenTSyncClient(run->settings_.syncTarget);
  if (!client) return Fail(client.error());
  run->ctx_ = Context::Background().WithCancel();
  // A launcher that has been open for a moment has a connected channel.
  auto warm = (*client)->ListModpacks(run->ctx_.WithTimeout(limit), {}, {sync::FailFast{false}});
  if (!warm) return Fail(Wrap(warm.error(), "sync service not reachable: {}", warm.error()));

  // The services must be complete before the engine thread starts, since it works on them by
  // reference.
  run->services_.sessionStorage = run->settings_.storage;
  run->services_.cacheDir = run->settings_.cacheDir;
  app::WireGameServices(run->services_, *client, run->settings_.game);
  // The thread holds the object's address, which stays the same when the unique_ptr is moved out
  // to the caller.
  LauncherRun* self = run.get();
  run->engine_ = std::jthread([self] {
    flow::Run(self->ctx_, flow::StateBootstrap{}, self->states_, self->signals_, self->services_);
  });

  auto session = std::make_shared<auth::Session>(run->settings_.storage);
  // From here on a failed return destroys `run`, whose destructor stops the engine thread.
  if (auto loaded = session->Load(run->ctx_); !loaded) return Fail(loaded.error());
  run->post(flow::Ready{platform::EnvironmentInfo{"dev", "linux", "amd64"}, session, false});
  auto in = run->waitFor([](const json& s) { return Field(s, "/component") == "LoggedIn"; }, limit);
  if (!in) return Fail(Wrap(in.error(), "not signed in: {}", in.error()));
  return run;
}

// Cancelling comes first: the posting threads watch ctx_ and not their own jthread stop token, so
// joining them without it could block on a signal nobody takes.
LauncherRun::~LauncherRun() {
  ctx_.Cancel();
  if (engine_.joinable()) engine_.join();
  posters_.clear();
}

// From a thread of its own, as the page's calls do: posting waits for the
// engine, which may itself wait for a reader of its states.
void LauncherRun::post(flow::Signal signal) {
  posters_.emplace_back([this, s = std::move(signal)] { signals_.Send(s, ctx_.StopToken()); });
}

// `limit` covers the whole wait, not each state. A state that is read is used up, so a later wait
// sees only newer ones.
Result<json> LauncherRun::waitFor(const std::function<bool(const json&)>& done,
                                  std::chrono::seconds limit) {
  const auto deadline = ctx_.WithTimeout(limit);
  for (;;) {
    auto s = states_.Recv(deadline.StopToken());
    if (!s) {
      return Fail("no such state within {} s; last: {}", limit.count(),
                  seen_.empty() ? "none" : seen_.back().dump());
    }
    seen_.push_back(flow::ToPageJSON(*s));
    if (done(seen_.back())) return seen_.back();
  }
}

Result<> LauncherRun::OpenSelector(std::chrono::seconds limit) {
  post(flow::OpenServerSelector{});
  auto listed = waitFor(
      [](const json& s) {
        // Both fields are needed: the selector can be shown while its list is still loading.
        return Field(s, "/server/show_servers_selector") == true &&
               Field(s, "/server/is_loading") == false;
      },
      limit);
  if (!listed) return Fail(listed.error());
  return {};
}

Result<Selection> LauncherRun::Select(const std::string& id, std::chrono::seconds limit) {
  // Only this selection's states are kept, so a long soak holds no history.
  seen_.clear();
  const std::size_t from = 0;
  post(flow::SelectServer{id});
  auto last = waitFor(
      [&id](const json& s) {
        // States of another modpack are passed over, so the "ready" of the one selected before
        // does not end this wait.
        if (Field(s, "/server/current/modpack/id") != id) return false;
        const auto text = Field(s, "/server/current/state");
        return text == "ready" || text == "error";
      },
      limit);
  if (!last) return Fail(last.error());
  Selection out;
  for (auto i = from; i < seen_.size(); ++i) {
    if (Field(seen_[i], "/server/current/modpack/id") != id) continue;
    const auto text = Field(seen_[i], "/server/current/state");
    if (!text.is_string()) continue;
    // Only neighbouring repeats are dropped: a, a, b, a is kept as a, b, a.
    if (out.texts.empty() || out.texts.back() != text.get<std::string>())
      out.texts.push_back(text.get<std::string>());
  }
  // An "error" state is still a successful Result; Select itself fails only when no settling state
  // arrives.
  out.last = *last;
  out.state = Field(*last, "/server/current/state").get<std::string>();
  const auto error = Field(*last, "/server/current/error");
  if (error.is_string()) out.error = error.get<std::string>();
  return out;
}

Result<> LauncherRun::Play(std::chrono::seconds limit) {
  seen_.clear();
  post(flow::RunGame{});
  // Waiting for "running" first keeps a "ready" from before the start from passing as the end of
  // the game. Each wait has the full limit, so Play(300s) may take up to 600 s.
  auto running =
      waitFor([](const json& s) { return Field(s, "/server/current/state") == "running"; }, limit);
  if (!running) return Fail(running.error());
  auto ready =
      waitFor([](const json& s) { return Field(s, "/server/current/state") == "ready"; }, limit);
  if (!ready) return Fail(ready.error());
  return {};
}

}  // namespace orvane::reliability
