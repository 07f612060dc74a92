// The Java runtime a game version needs, taken the way the game's own
// launcher takes it: from the runtime index, one folder per component under
// <cache>/<appFolder>/runtime, every file checked and fetched through the
// download scheduler so a damaged file is repaired like any game file. A
// community archive listed for the version's Java wins over the index.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/runtime/extract.hpp"
#include "game/runtime/java_version.hpp"
#include "game/runtime/settings.hpp"
#include "net/download_info.hpp"
#include "net/scheduler.hpp"
#include "util/context.hpp"
#include "util/error.hpp"

namespace orvane::runtime {

// One file of a runtime, relative to the runtime's folder. Its downloader
// refuses while a program runs from the runtime (in_use.hpp).
class RuntimeFile : public net::DownloadInfo {
 public:
  RuntimeFile(std::string path, net::Sha1Digest sha1, std::int64_t size, std::string url,
              std::string lockFile, std::string component);
  net::Downloader GetDownloader(const Context& ctx) const override;
  std::string FilePath() const override { return path_; }
  net::Sha1Digest FileSha1() const override { return sha1_; }
  std::int64_t FileSize() const override { return size_; }
  std::string FileURL() const override { return url_; }

 private:
  std::string path_;
  net::Sha1Digest sha1_;
  std::int64_t size_;
  std::string url_;
  std::string lockFile_;
  std::string component_;
};

// Everything one component's manifest asks for, with absolute paths that
// have passed the containment check.
struct RuntimePlan {
  std::string component;
  std::string home;       // <cache>/<appFolder>/runtime/<component>
  std::string java;       // home joined with the traits' java program
  std::string lockFile;   // <cache>/<appFolder>/runtime/<component>.lock
  std::string indexFile;  // the verification index inside home
  std::vector<std::string> directories;
  std::vector<std::shared_ptr<const RuntimeFile>> files;
  std::vector<std::string> executables;
  std::vector<std::pair<std::string, std::string>> links;  // link, target as written
};

// Reads the settings' runtime index for the traits' platform and
// `component`, fetches the newest release's manifest (checked by SHA-1,
// kept beside the runtimes) and plans it. A path that leaves the runtime's
// folder, a link whose target does, an unknown entry type or a manifest
// without the java program is refused.
Result<RuntimePlan> PlanRuntime(const Context& ctx, const std::string& appFolder,
                                const RuntimeSettings& settings, const std::string& component);

// The folders and the java program of `component`'s runtime, with nothing to
// fetch or finish: where the runtime is, for those who only need that.
Result<RuntimePlan> CheckedRuntime(const std::string& appFolder, const RuntimeSettings& settings,
                                   const std::string& component);

// Makes the plan's folders and queues its files on `scheduler`.
Result<> QueueRuntime(net::DownloadScheduler& scheduler, const RuntimePlan& plan);

// Once the files are in place: makes the links and sets the executable bits.
Result<> FinishRuntime(const RuntimePlan& plan);

// Checks every file of the plan (by its stamp where the plan's verification
// index vouches for it), fetches what is missing or wrong and finishes the
// runtime.
Result<JavaRuntime> InstallRuntime(const Context& ctx, const RuntimePlan& plan);

// The runtime for `java`, checked against its record right before a program
// runs from it: the community archive listed for its major version (Extract),
// or else the component's runtime planned from the manifest kept by the last
// PlanRuntime (from the index when none is kept) and installed. Cheap when
// nothing changed: the verification index vouches for unchanged files. A
// damaged runtime is repaired; when it cannot be, the error carries
// RuntimeUnusable (unusable.hpp).
Result<JavaRuntime> ProvideRuntime(const Context& ctx, const std::string& appFolder,
                                   const RuntimeSettings& settings, const JavaVersion& java);

}  // namespace orvane::runtime
