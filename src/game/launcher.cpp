#include "game/launcher.hpp"

#include <algorithm>
#include <filesystem>

#include "game/library_files.hpp"
#include "game/meta/paths.hpp"
#include "game/natives.hpp"
#include "sync/sync_file_info.hpp"
#include "util/log.hpp"

namespace orvane::game {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The scheduler checks every file of an index runtime; one unpacked from an
// archive is checked against its record here, when every file is verified,
// and unpacked again when anything is wrong.
Result<> verifyArchiveRuntime(const Context& ctx, const GameSettings& settings,
                              const meta::MinecraftVersion& mc) {
  if (!settings.verifyEveryFile) return {};
  const auto archive = settings.meta.runtime.ArchiveFor(mc.Java().MajorVersion);
  if (!archive) return {};
  auto checked = runtime::Extract(ctx, settings.meta.appFolder, settings.meta.runtime, *archive,
                                  runtime::RuntimeCheck::EveryFile);
  if (!checked)
    return Fail(Wrap(checked.error(), "unable to repair the Java runtime: {}", checked.error()));
  return {};
}

}  // namespace

Launcher::Launcher(Context ctx, std::shared_ptr<const meta::MinecraftVersion> mc,
                   std::unique_ptr<net::DownloadScheduler> sch,
                   std::optional<pb::Manifest> manifest, std::string gameDir, GameSettings settings,
                   std::shared_ptr<NativesRecord> natives, std::optional<ServerAddress> server,
                   std::optional<runtime::RuntimePlan> runtime)
    : RAM(settings.memoryMB),
      ctx_(std::move(ctx)),
      mc_(std::move(mc)),
      sch_(std::move(sch)),
      manifest_(std::move(manifest)),
      gameDir_(std::move(gameDir)),
      settings_(std::move(settings)),
      natives_(natives ? std::move(natives) : std::make_shared<NativesRecord>()),
      server_(std::move(server)),
      runtime_(std::move(runtime)) {}

Result<> Launcher::SmartDownload(int n, Channel<net::Progress>& progress) {
  cleanFiles();
  sch_->ListenProgress(progress);
  auto downloaded = sch_->DownloadAll(n);

  std::vector<std::string> notFetched;
  if (!downloaded) {
    if (const auto* failures = downloaded.error().Find<net::DownloadFailures>()) {
      for (const auto& f : failures->Files) notFetched.push_back(meta::JoinPath({f.Path}));
    }
  }

  // Archives that were already in place are not fetched and so not unpacked:
  // unpack those whose libraries are missing from the natives folder.
  std::vector<std::string> failed;
  {
    std::lock_guard lock(natives_->mu);
    failed = natives_->failed;
    for (const auto& archive : natives_->archives) {
      if (contains(natives_->unpacked, archive) || contains(failed, archive) ||
          contains(notFetched, archive) || !std::filesystem::is_regular_file(archive))
        continue;
      if (!NativesMissing(archive, mc_->NativesDir())) continue;
      if (UnpackNatives(archive, mc_->NativesDir())) {
        natives_->unpacked.push_back(archive);
      } else {
        failed.push_back(archive);
      }
    }
  }
  // An archive that could not be unpacked is removed, so the next
  // preparation fetches and unpacks it again.
  for (const auto& archive : failed) {
    std::error_code ec;
    std::filesystem::remove(archive, ec);
    if (ec) log::Error("failed to remove file: {}; {}", archive, ec.message());
  }

  if (!downloaded) return downloaded;
  if (auto verified = verifyArchiveRuntime(ctx_, settings_, *mc_); !verified) return verified;
  if (runtime_) {
    if (auto finished = runtime::FinishRuntime(*runtime_); !finished)
      return Fail(
          Wrap(finished.error(), "unable to finish the Java runtime: {}", finished.error()));
  }
  if (!failed.empty()) {
    std::string names;
    for (const auto& archive : failed) names += (names.empty() ? "" : ", ") + archive;
    return Fail(Errorf("unable to unpack native libraries from {}", names)
                    .With(NativesFailures{std::move(failed)}));
  }
  return {};
}

Result<std::unique_ptr<Launcher>> Launcher::Create(
    const Context& ctx, const std::shared_ptr<sync::TSyncClient>& client,
    std::shared_ptr<const meta::MinecraftVersion> mc, std::optional<pb::Manifest> manifest,
    const std::string& gameDir, const GameSettings& settings, std::optional<ServerAddress> server) {
  auto sch = std::make_unique<net::DownloadScheduler>(ctx, mc->RootDir());
  sch->UseIndex(meta::JoinPath({gameDir, kVerifyIndexName}), !settings.verifyEveryFile);
  auto natives = std::make_shared<NativesRecord>();
  std::vector<CheckedFile> checked;
  const std::string root = mc->RootDir();
  // Queues a file under the game root or the game folder and notes it as checked.
  auto queue = [&](FileBase base, const net::DownloadInfo& info,
                   net::PostProcess postProcess = nullptr) -> Result<> {
    const std::string& folder = base == FileBase::GameFolder ? gameDir : root;
    if (auto done = sch->PrepareAbsolute(folder, info, std::move(postProcess)); !done) return done;
    checked.push_back({base, info.FilePath(), info.FileSha1(), info.FileSize()});
    return {};
  };
  auto failed = [](const std::string& name, const Error& cause) {
    return Fail(Wrap(cause, "preparing '{}' failed: {}", name, cause));
  };

  for (const auto& item : mc->ListJARs()) {
    if (auto done = queue(FileBase::GameRoot, *item); !done)
      return failed(item->FilePath(), done.error());
  }

  const std::string nativesDir = mc->NativesDir();
  for (const auto& file : LibraryFiles(*mc, settings.meta.Rules())) {
    const auto& artifact = file.artifact;
    if (!file.native) {
      if (auto done = queue(FileBase::GameRoot, artifact); !done)
        return failed(artifact.FilePath(), done.error());
      continue;
    }
    const std::string path = meta::JoinPath({root, artifact.FilePath()});
    {
      std::lock_guard lock(natives->mu);
      natives->archives.push_back(path);
    }
    auto unpack = [natives, nativesDir](const std::string& fetched) {
      const bool ok = UnpackNatives(fetched, nativesDir).has_value();
      std::lock_guard lock(natives->mu);
      (ok ? natives->unpacked : natives->failed).push_back(meta::JoinPath({fetched}));
    };
    if (auto done = queue(FileBase::GameRoot, artifact, unpack); !done)
      return failed(artifact.FilePath(), done.error());
  }

  if (const auto& logging = mc->ClientLogging(); logging.Applies()) {
    if (auto done = queue(FileBase::GameRoot, logging.File); !done)
      return failed(logging.File.FilePath(), done.error());
  }

  for (const auto& [name, asset] : mc->ListAssets().Objects) {
    if (auto done = queue(FileBase::GameRoot, asset); !done)
      return failed(asset.FilePath(), done.error());
  }

  std::optional<runtime::RuntimePlan> runtime;
  if (const auto java = mc->Java(); !settings.meta.runtime.ArchiveFor(java.MajorVersion)) {
    auto planned =
        runtime::PlanRuntime(ctx, settings.meta.appFolder, settings.meta.runtime, java.Component);
    if (!planned) return failed("the Java runtime " + java.Component, planned.error());
    if (auto queued = runtime::QueueRuntime(*sch, *planned); !queued)
      return failed("the Java runtime " + java.Component, queued.error());
    for (const auto& file : planned->files)
      checked.push_back({FileBase::Runtime, file->FilePath(), file->FileSha1(), file->FileSize()});
    runtime = std::move(*planned);
  }

  if (manifest) {
    for (const auto& entry : manifest->files()) {
      const auto& file = entry.file();
      auto info = sync::Info(file, client);
      if (!info) return failed(file.uri(), info.error());
      if (auto done = queue(FileBase::GameFolder, *info); !done)
        return failed(file.uri(), done.error());
    }
  }

  auto launcher = std::make_unique<Launcher>(
      ctx, std::move(mc), std::move(sch), std::move(manifest), gameDir, settings,
      std::move(natives), std::move(server), std::move(runtime));
  launcher->checked_ = std::move(checked);
  return launcher;
}

}  // namespace orvane::game
