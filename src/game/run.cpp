// Starting the game: the Java runtime, the command line, a controlled
// environment, the game folder as working folder; waiting for the end.
#include "game/run.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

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
    if (!secret.empty()) {
      for (auto at = argument.find(secret); at != std::string::npos;
           at = argument.find(secret, at + kTokenMask.size()))
        argument.replace(at, secret.size(), kTokenMask);
    }
    out += argument;
  }
  return out + "]";
}

std::string PrepareRunLog(const std::string& gameDir) {
  const auto folder = meta::JoinPath({gameDir, kRunLogFolder});
  if (auto made = platform::MakeDirs(folder); !made) {
    log::Warning("the game's output is not kept: {}", made.error());
    return "";
  }
  const auto path = meta::JoinPath({folder, kRunLogName});
  const auto previous = meta::JoinPath({folder, kPreviousRunLogName});
  if (std::rename(path.c_str(), previous.c_str()) != 0 && errno != ENOENT)
    log::Warning("unable to keep the previous run log: {}", std::strerror(errno));
  return path;
}

Result<> Launcher::Run(const PlayerCredential& credential) {
  // A launcher built for a launch never downloads: stop testing its files.
  sch_->Close();

  if (auto made = platform::MakeDirs(gameDir_); !made)
    return Fail(Wrap(made.error(), "unable to create game dir: {}", made.error()));
  auto runtime = runtime_ ? runtime::InstallRuntime(ctx_, *runtime_)
                          : runtime::ProvideRuntime(ctx_, settings_.meta.appFolder,
                                                    settings_.meta.runtime, mc_->Java());
  if (!runtime) return Fail(Wrap(runtime.error(), "unable to extact jre: {}", runtime.error()));
  auto inUse = runtime::RuntimeInUse::Hold(runtime->lockFile);
  if (!inUse) return Fail(Wrap(inUse.error(), "unable to extact jre: {}", inUse.error()));

  const auto args = arguments(credential, gameDir_);
  log::Debug("ARGS: {}", MaskedArguments(args, credential.AccessToken()));

  platform::ProcessOptions process;
  process.program = runtime->java;
  process.arguments = args;
  process.environment = GameEnvironment(platform::CurrentEnvironment(), runtime->home);
  process.workingDir = gameDir_;
  process.inheritInput = false;
  process.outputCopy = PrepareRunLog(gameDir_);
  if (!process.outputCopy.empty()) log::Info("game output: {}", process.outputCopy.string());
  auto status = platform::RunProcess(process);
  if (!status) return Fail(Wrap(status.error(), "launch failed: {}", status.error()));
  if (*status != 0) {
    Error cause = Errorf("exit status {}", *status);
    return Fail(Wrap(cause, "launch failed: {}", cause));
  }
  return {};
}

}  // namespace orvane::game
