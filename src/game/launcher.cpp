/*
 * Prepares a modpack's files in two stages. Create walks the version, its libraries, assets, Java
 * runtime and the manifest, queueing files in the scheduler and noting them in a parallel list of
 * checked files that the new Launcher receives. SmartDownload then fetches the queue and runs the
 * steps that need the files on disk: the runtime, the version's own installation and, last, the
 * native libraries. The first of these to fail ends the run, and the later ones are not reached.
 */
#include "game/launcher.hpp"

#include "game/library_files.hpp"
#include "game/meta/paths.hpp"
#include "platform/beneath.hpp"
#include "sync/sync_file_info.hpp"
#include "util/log.hpp"

namespace orvane::game {

namespace {

// The scheduler checks every file of an index runtime; one unpacked from an
// archive is checked against its record here, when every file is verified,
// and unpacked again when anything is wrong.
Result<> verifyArchiveRuntime(const Context& ctx, const GameSettings& settings,
                              const meta::MinecraftVersion& mc) {
  if (!settings.verifyEveryFile) return {};
  // Create makes the same ArchiveFor test, so a launcher built there either has an archive to
  // check here or a planned runtime in runtime_, not both.
  const auto archive = settings.meta.runtime.ArchiveFor(mc.Java().MajorVersion);
  if (!archive) return {};
  auto checked = runtime::Extract(ctx, settings.meta.appFolder, settings.meta.runtime, *archive,
                                  runtime::RuntimeCheck::EveryFile);
  if (!checked)
    return Fail(Wrap(checked.error(), "unable to repair the Java runtime: {}", checked.error()));
  return {};
}

}  // namespace

// Members are initialised in the order the class declares them. RAM comes before settings_, so
// memoryMB is read before `settings` is moved from. checked_ starts empty.
Launcher::Launcher(Context ctx, std::shared_ptr<const meta::MinecraftVersion> mc,
                   std::unique_ptr<net::DownloadScheduler> sch,
                   std::optional<pb::Manifest> manifest, std::string gameDir, GameSettings settings,
                   std::optional<ServerAddress> server, std::optional<runtime::RuntimePlan> runtime)
    : RAM(settings.memoryMB),
      ctx_(std::move(ctx)),
      mc_(std::move(mc)),
      sch_(std::move(sch)),
      manifest_(std::move(manifest)),
      gameDir_(std::move(gameDir)),
      settings_(std::move(settings)),
      server_(std::move(server)),
      runtime_(std::move(runtime)) {}

Result<> Launcher::SmartDownload(int n, Channel<net::Progress>& progress) {
  cleanFiles();
  sch_->ListenProgress(progress);
  auto downloaded = sch_->DownloadAll(n);

  if (!downloaded) return downloaded;
  if (auto verified = verifyArchiveRuntime(ctx_, settings_, *mc_); !verified) return verified;
  // Set when the runtime came through the queue file by file, so finishing it has to wait for the
  // download.
  if (runtime_) {
    if (auto finished = runtime::FinishRuntime(*runtime_); !finished)
      return Fail(
          Wrap(finished.error(), "unable to finish the Java runtime: {}", finished.error()));
  }
  // Processor steps travel in the same Progress type as downloads, told apart by kProcessorStage.
  // Here the numbers count steps: the third of eight is sent as 3 and 8.
  auto installed = mc_->FinishInstall(ctx_, [&](std::size_t done, std::size_t total) {
    progress.Send(net::Progress{static_cast<std::int64_t>(done), static_cast<std::int64_t>(total),
                                net::kProcessorStage});
  });
  if (!installed) return installed;
  if (auto natives = ensureNatives(); !natives) {
    // An archive that cannot be unpacked goes, so the next preparation
    // fetches it again.
    if (const auto* failures = natives.error().Find<NativesFailures>()) {
      // The paths are relative to the game root, as ensureNatives() passed them on. A failed
      // removal is just logged, so the caller still gets the original natives error.
      for (const auto& archive : failures->Archives) {
        if (auto removed = platform::RemoveBeneath(mc_->RootDir(), archive); !removed)
          log::Error("failed to remove file: {}; {}", archive, removed.error());
      }
    }
    return natives;
  }
  return {};
}

Result<> Launcher::ensureNatives() const {
  // Takes the native entries of the list from which classpath() takes the others; both must use
  // the same rules, or a library could be missed by both.
  std::vector<NativeArchive> archives;
  for (const auto& file : LibraryFiles(*mc_, settings_.meta.Rules()))
    if (file.native) archives.push_back({file.artifact.FilePath(), file.artifact.FileSha1()});
  return EnsureNatives(mc_->RootDir(), mc_->NativesDir(), archives);
}

Result<std::unique_ptr<Launcher>> Launcher::Create(
    const Context& ctx, const std::shared_ptr<sync::TSyncClient>& client,
    std::shared_ptr<const meta::MinecraftVersion> mc, std::optional<pb::Manifest> manifest,
    const std::string& gameDir, const GameSettings& settings, std::optional<ServerAddress> server) {
  auto sch = std::make_unique<net::DownloadScheduler>(ctx, mc->RootDir());
  sch->UseIndex(meta::JoinPath({gameDir, kVerifyIndexName}), !settings.verifyEveryFile);
  std::vector<CheckedFile> checked;
  const std::string root = mc->RootDir();
  // Queues a file under the game root or the game folder and notes it as checked.
  auto queue = [&](FileBase base, const net::DownloadInfo& info) -> Result<> {
    // Handles the two folders named above; any other base would land in the game root. Runtime
    // files are therefore queued and noted separately below.
    const std::string& folder = base == FileBase::GameFolder ? gameDir : root;
    // A file is noted as checked only after the scheduler has accepted it.
    if (auto done = sch->PrepareAbsolute(folder, info); !done) return done;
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

  // Native archives are queued along with ordinary libraries, because ensureNatives() unpacks them
  // after the download.
  for (const auto& file : LibraryFiles(*mc, settings.meta.Rules())) {
    if (auto done = queue(FileBase::GameRoot, file.artifact); !done)
      return failed(file.artifact.FilePath(), done.error());
  }

  for (const auto& library : mc->InstallLibraries()) {
    // Skips a library the rules exclude here, and one whose artifact has no path, which leaves
    // nothing to fetch.
    if (!library.NativeAllows(settings.meta.Rules()) || library.Downloads.Artifact.Path.empty())
      continue;
    if (auto done = queue(FileBase::GameRoot, library.Downloads.Artifact); !done)
      return failed(library.Downloads.Artifact.FilePath(), done.error());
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
  // Without a community archive for this Java version the runtime is planned as single files;
  // otherwise `runtime` stays empty.
  if (const auto java = mc->Java(); !settings.meta.runtime.ArchiveFor(java.MajorVersion)) {
    auto planned =
        runtime::PlanRuntime(ctx, settings.meta.appFolder, settings.meta.runtime, java.Component);
    if (!planned) return failed("the Java runtime " + java.Component, planned.error());
    if (auto queued = runtime::QueueRuntime(*sch, *planned); !queued)
      return failed("the Java runtime " + java.Component, queued.error());
    // QueueRuntime has already registered these files with the scheduler, so they are just added
    // to the list.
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

  // `sch`, `mc`, `manifest` and `runtime` are given away here, and the queue lambda refers to
  // `sch`, so all queueing has to be finished by this point.
  auto launcher =
      std::make_unique<Launcher>(ctx, std::move(mc), std::move(sch), std::move(manifest), gameDir,
                                 settings, std::move(server), std::move(runtime));
  // The constructor takes no such list, so it is set afterwards. KeepPreparation reads it through
  // CheckedFiles().
  launcher->checked_ = std::move(checked);
  return launcher;
}

}  // namespace orvane::game
