#include "game/prepare.hpp"

#include <algorithm>
#include <thread>

#include "game/kept_preparation.hpp"
#include "game/loader/loaders.hpp"
#include "net/http_client.hpp"
#include "net/part_fetch.hpp"
#include "net/request.hpp"
#include "net/scheduler.hpp"
#include "platform/file_system.hpp"
#include "sync/client.hpp"
#include "sync/rpc_status.hpp"
#include "util/channel.hpp"
#include "util/log.hpp"

namespace orvane::game {

namespace {

// `path` relative to the first of `bases` that holds it, else unchanged.
std::string shortName(const std::string& path, std::initializer_list<std::string> bases) {
  // Both sides are normalised so that "." and ".." parts do not distort the result:
  // "/g/x/../mods/a.jar" under the base "/g" becomes "mods/a.jar".
  const auto normal = std::filesystem::path(path).lexically_normal();
  for (const auto& base : bases) {
    if (base.empty() || !platform::IsInside(normal, base)) continue;
    return normal.lexically_relative(std::filesystem::path(base).lexically_normal())
        .generic_string();
  }
  return path;
}

// Shows at most three names: five names a to e give "a, b, c and 2 more", three give "a, b, c".
std::string listNames(const std::vector<std::string>& names) {
  constexpr std::size_t kShown = 3;
  std::string out;
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i)
    out += (i == 0 ? "" : ", ") + names[i];
  if (names.size() > kShown) out += fmt::format(" and {} more", names.size() - kShown);
  return out;
}

// A host that could not be reached, was too slow or answered that it failed.
bool hostFailed(const Error& error) {
  if (error.Is<net::DigestMismatch>()) return false;
  const auto* status = error.Find<net::ErrHttpCode>();
  return error.Is<net::ConnectionFailed>() || error.Is<DeadlineExceeded>() ||
         (status != nullptr && status->Code >= 500) || sync::MayPass(error);
}

// Whether the files the last complete preparation installed in `gameDir`
// are all there and hold their digests, checked without the network.
bool installedFilesCheckOut(const std::filesystem::path& gameDir, const GameSettings& settings) {
  const auto kept = ReadKeptPreparation(gameDir);
  if (!kept) return false;
  auto unmatched = CountUnmatchedFiles(*kept, gameDir, settings);
  if (!unmatched) log::Warning("installed files not checked: {}", unmatched.error());
  return unmatched && *unmatched == 0;
}

// Reports a failed preparation, offering the installed files when only hosts
// failed it and those check out.
void reportFailure(const PrepareSink& sink, Error error, const std::filesystem::path& gameDir,
                   const GameSettings& settings) {
  if (OnlyHostsFailed(error) && installedFilesCheckOut(gameDir, settings)) {
    log::Info("the installed files check out: they can be played");
    sink(std::move(error).With(InstalledFilesCheckOut{}));
    return;
  }
  sink(std::move(error));
}

}  // namespace

bool OnlyHostsFailed(const Error& error) {
  const auto* failures = error.Find<net::DownloadFailures>();
  if (failures == nullptr) return hostFailed(error);
  return !failures->Files.empty() &&
         std::all_of(failures->Files.begin(), failures->Files.end(),
                     [](const net::FailedDownload& f) { return hostFailed(f.Err); });
}

// Looks for typed details inside the error, download failures before natives failures, and falls
// back to the error's own message when it finds neither.
std::string DescribeFailure(const Error& error, const std::string& gameRoot,
                            const std::string& gameDir) {
  if (const auto* failures = error.Find<net::DownloadFailures>()) {
    std::vector<std::string> names;
    // The game folder is tried before the root, so a file that lies in both is named relative to
    // the game folder.
    for (const auto& f : failures->Files) names.push_back(shortName(f.Path, {gameDir, gameRoot}));
    if (names.size() == 1) return "unable to download " + names.front();
    return fmt::format("unable to download {} files: {}", names.size(), listNames(names));
  }
  if (const auto* failures = error.Find<NativesFailures>()) {
    std::vector<std::string> names;
    for (const auto& a : failures->Archives) names.push_back(shortName(a, {gameRoot}));
    return "unable to unpack native libraries from " + listNames(names);
  }
  return error.Message();
}

Result<std::unique_ptr<Launcher>> GetLauncher(const Server& server, const Context& ctx,
                                              const std::shared_ptr<sync::TSyncClient>& client,
                                              const std::filesystem::path& gameDir,
                                              const GameSettings& settings) {
  if (!server.Current) return Fail("server not selected");
  const ModpackInfo& modpack = server.Current->Modpack;

  auto loader = loader::FindLoader(modpack.Kind);
  if (!loader) return Fail(Wrap(loader.error(), "invalid mc instance: {}", loader.error()));
  std::optional<pb::Manifest> manifest;
  if ((*loader)->hasManifest) {
    if (!client) {
      Error cause("no sync service client");
      return Fail(Wrap(cause, "failed to get manifest: {}", cause));
    }
    pb::ModpackID id;
    id.set_id(modpack.Id);
    auto got = client->GetManifest(ctx, id);
    if (!got) return Fail(Wrap(got.error(), "failed to get manifest: {}", got.error()));
    manifest = std::move(*got);
  }

  auto mc = meta::ResolveMcVersion(ctx, modpack.Kind, modpack.LauncherID(), settings.meta);
  if (!mc) return Fail(Wrap(mc.error(), "invalid mc instance: {}", mc.error()));

  auto launcher = Launcher::Create(ctx, client, *mc, std::move(manifest), gameDir.string(),
                                   settings, settings.joinServer ? modpack.Server : std::nullopt);
  if (!launcher)
    return Fail(Wrap(launcher.error(), "unable to create Launcher: {}", launcher.error()));
  return launcher;
}

void FullPrepare(const Server& server, const Context& ctx,
                 const std::shared_ptr<sync::TSyncClient>& client, const PrepareSink& sink,
                 const std::filesystem::path& gameDir, const GameSettings& settings) {
  sink(Validating{});

  auto launcher = GetLauncher(server, ctx, client, gameDir, settings);
  if (!launcher) {
    log::Error("Launcher failed: {}", launcher.error());
    reportFailure(sink, launcher.error(), gameDir, settings);
    return;
  }

  Channel<net::Progress> progress(kProgressQueue);
  std::jthread forwarder([&] {
    while (auto record = progress.Recv()) sink(*record);
  });
  auto downloaded = (*launcher)->SmartDownload(kPrepareWorkers, progress);
  // Every progress record is reported before the outcome, so the outcome is
  // the last word on the modpack's state.
  progress.Close();
  forwarder.join();

  if (!downloaded) {
    log::Error("modpack files are not complete: {}", downloaded.error());
    const auto text =
        DescribeFailure(downloaded.error(), (*launcher)->Version().RootDir(), gameDir.string());
    reportFailure(sink, Error::Wrapping(downloaded.error(), text), gameDir, settings);
    return;
  }
  log::Info("Modpack has been verified");
  if (auto kept = KeepPreparation(**launcher, server.Current->Modpack); !kept)
    log::Warning("preparation not kept for offline play: {}", kept.error());
  sink(Completed{});
}

}  // namespace orvane::game
