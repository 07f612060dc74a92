// Starting the game: the Java runtime, the command line, a controlled
// environment, the game folder as working folder; waiting for the end.
#include "game/run.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "game/launcher.hpp"
#include "game/meta/paths.hpp"
#include "game/runtime/in_use.hpp"
#include "game/runtime/provide.hpp"
#include "platform/file_system.hpp"
#include "platform/process.hpp"
#include "util/log.hpp"

namespace orvane::game {

std::vector<std::string> GameEnvironment(const std::vector<std::string>& own,
                                         const std::string& javaHome) {
  // An inherited JAVA_HOME is dropped before the new one is appended, so the list ends with
  // exactly one such entry: {"PATH=/bin", "JAVA_HOME=/old"} with home "/rt" gives {"PATH=/bin",
  // "JAVA_HOME=/rt"}.
  std::vector<std::string> out;
  for (const auto& entry : own) {
    if (!entry.starts_with("JAVA_HOME")) out.push_back(entry);
  }
  out.push_back("JAVA_HOME=" + javaHome);
  return out;
}

std::string MaskedArguments(const std::vector<std::string>& arguments, const std::string& secret) {
  std::string out = "[";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) out += ' ';
    std::string argument = arguments[i];
    // An empty secret matches at every position, and each replacement would lengthen the argument
    // by the mask, so the loop below would never end.
    if (!secret.empty()) {
      // The search resumes behind the inserted mask. A secret that itself occurs in the mask, such
      // as "*", would otherwise be found again in it forever.
      for (auto at = argument.find(secret); at != std::string::npos;
           at = argument.find(secret, at + kTokenMask.size()))
        argument.replace(at, secret.size(), kTokenMask);
    }
    out += argument;
  }
  return out + "]";
}

bool RuntimeMayBeAtFault(int status, std::chrono::steady_clock::duration ran,
                         std::string_view outputTail) {
  static constexpr std::string_view kJvmErrors[] = {
      "Error occurred during initialization of VM",
      "Could not create the Java Virtual Machine",
      "java.lang.UnsupportedClassVersionError",
      "A fatal error has been detected by the Java Runtime Environment",
  };
  // Either condition settles it without the output: status 1 after an hour counts, and so does
  // status 134 after 9 seconds. Status 134 after exactly 10 seconds depends on the lines below.
  if (status == 1 || ran < kQuickExit) return true;
  for (const auto line : kJvmErrors) {
    if (outputTail.find(line) != std::string_view::npos) return true;
  }
  return false;
}

namespace {
// The end of a run's output, where the JVM's last words are.
std::string outputTail(const std::filesystem::path& log) {
  constexpr std::streamoff kTail = 64 << 10;
  std::ifstream in(log, std::ios::binary | std::ios::ate);
  // When no log was kept the path is empty and cannot be opened; the verdict then rests on status
  // and running time alone.
  if (!in) return "";
  // Opening with ate puts the position at the end, so tellg gives the file's size.
  const std::streamoff size = in.tellg();
  // A log of 100000 bytes is read from offset 34464, leaving the last 65536; a shorter one is read
  // from its start.
  in.seekg(std::max<std::streamoff>(0, size - kTail));
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The files a launcher found missing or wrong, but for its runtime's: the
// runtime step checks and repairs those itself.
std::vector<std::string> filesNotInPlace(const net::PreparedFiles& left,
                                         const std::optional<runtime::RuntimePlan>& runtime) {
  std::vector<std::string> out;
  for (const auto& path : left.Paths) {
    if (!runtime || !platform::IsInside(path, runtime->home)) out.push_back(path);
  }
  return out;
}
}  // namespace

std::string PrepareRunLog(const std::string& gameDir) {
  const auto folder = meta::JoinPath({gameDir, kRunLogFolder});
  if (auto made = platform::MakeDirs(folder); !made) {
    log::Warning("the game's output is not kept: {}", made.error());
    return "";
  }
  const auto path = meta::JoinPath({folder, kRunLogName});
  const auto previous = meta::JoinPath({folder, kPreviousRunLogName});
  // ENOENT is the normal first run, with no log to keep yet. Other failures only warn, and the
  // path is returned all the same.
  if (std::rename(path.c_str(), previous.c_str()) != 0 && errno != ENOENT)
    log::Warning("unable to keep the previous run log: {}", std::strerror(errno));
  return path;
}

Result<> Launcher::Run(const PlayerCredential& credential) {
  // A launcher built for a launch never downloads: the game starts only when
  // every file it tested is in place.
  const auto notInPlace = filesNotInPlace(sch_->WaitPrepared(), runtime_);
  // The scheduler is closed before the result is judged, so a refused start closes it too.
  sch_->Close();
  if (!notInPlace.empty()) {
    return Fail(Errorf("{} game files are missing or damaged, {} among them", notInPlace.size(),
                       notInPlace.front())
                    .With(UnmatchedFiles{notInPlace.size()}));
  }

  if (auto made = platform::MakeDirs(gameDir_); !made)
    return Fail(Wrap(made.error(), "unable to create game dir: {}", made.error()));
  if (auto natives = ensureNatives(); !natives) {
    // Verifying every file fetches a damaged native archive again.
    const auto* damaged = natives.error().Find<NativesFailures>();
    // A copy, since the payload pointer above comes from the original error and is still read
    // while this one is moved from. An error without that payload counts as one file.
    Error refused = natives.error();
    return Fail(std::move(refused).With(UnmatchedFiles{damaged ? damaged->Archives.size() : 1}));
  }
  auto runtime =
      runtime::ProvideRuntime(ctx_, settings_.meta.appFolder, settings_.meta.runtime, mc_->Java());
  if (!runtime) return Fail(Wrap(runtime.error(), "unable to extact jre: {}", runtime.error()));
  // This local keeps the shared lock until Run returns, past the game's end, so CheckNotInUse
  // refuses a repair meanwhile.
  auto inUse = runtime::RuntimeInUse::Hold(runtime->lockFile);
  if (!inUse) return Fail(Wrap(inUse.error(), "unable to extact jre: {}", inUse.error()));

  const auto args = arguments(credential, gameDir_);
  // The arguments carry the access token in clear, so only the masked form may reach the log.
  log::Debug("ARGS: {}", MaskedArguments(args, credential.AccessToken()));

  platform::ProcessOptions process;
  process.program = runtime->java;
  process.arguments = args;
  process.environment = GameEnvironment(platform::CurrentEnvironment(), runtime->home);
  process.workingDir = gameDir_;
  process.inheritInput = false;
  process.outputCopy = PrepareRunLog(gameDir_);
  if (!process.outputCopy.empty()) log::Info("game output: {}", process.outputCopy.string());
  const auto started = std::chrono::steady_clock::now();
  auto status = platform::RunProcess(process);
  // Without an exit status there is nothing to judge, so this error carries no GameExit.
  if (!status) return Fail(Wrap(status.error(), "launch failed: {}", status.error()));
  if (*status != 0) {
    const bool runtimeSuspect = RuntimeMayBeAtFault(
        *status, std::chrono::steady_clock::now() - started, outputTail(process.outputCopy));
    Error cause = Errorf("exit status {}", *status);
    return Fail(Wrap(cause, "launch failed: {}", cause).With(GameExit{*status, runtimeSuspect}));
  }
  return {};
}

}  // namespace orvane::game
