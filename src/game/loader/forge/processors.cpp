#include "game/loader/forge/processors.hpp"

#include <fmt/ranges.h>

#include <algorithm>
#include <filesystem>

#include "game/meta/hash_sha1.hpp"
#include "game/meta/library.hpp"
#include "game/meta/paths.hpp"
#include "game/runtime/in_use.hpp"
#include "game/runtime/provide.hpp"
#include "net/download.hpp"
#include "platform/atomic_file.hpp"
#include "platform/file_system.hpp"
#include "platform/process.hpp"
#include "util/log.hpp"

namespace orvane::loader::forge {

namespace {

// What of a failed processor's output its error quotes.
constexpr std::size_t kTailBytes = 4096;
constexpr std::size_t kTailLines = 12;

Result<std::string> libraryPath(std::string_view coordinates, const ProcessorEnvironment& env) {
  const auto name = meta::ParseMavenName(coordinates);
  if (!name) return Fail("{:?} is not a library's coordinates", coordinates);
  const auto path = name->Path();
  if (!platform::IsContainedRelativePath(path)) return Fail("unsafe library path {:?}", path);
  return meta::JoinPath({env.librariesDir, path});
}

bool bracketed(std::string_view text) {
  return text.size() >= 2 && text.front() == '[' && text.back() == ']';
}

// The installer's entry `entry` ("/data/client.lzma"), unpacked into the work folder.
Result<std::string> unpacked(std::string_view entry, const ProcessorEnvironment& env,
                             const ZipReader& installer) {
  const std::string relative(entry.substr(1));
  if (!platform::IsContainedRelativePath(relative))
    return Fail("unsafe installer entry {:?}", entry);
  const auto target = meta::JoinPath({env.workDir, relative});
  auto bytes = installer.Read(relative);
  if (!bytes) return Fail(bytes.error());
  if (platform::ReadWholeFile(target) == *bytes) return target;
  if (auto made = platform::MakeDirs(std::filesystem::path(target).parent_path()); !made)
    return Fail(made.error());
  if (auto written = platform::ReplaceFileAtomically({env.workDir, target}, *bytes, 0644); !written)
    return Fail(written.error());
  return target;
}

Result<std::string> dataValue(const std::string& key, const ProcessorEnvironment& env,
                              const ZipReader& installer) {
  const std::pair<const char*, const std::string*> builtIn[] = {
      {"MINECRAFT_JAR", &env.minecraftJar},
      {"ROOT", &env.root},
      {"INSTALLER", &env.installer},
      {"LIBRARY_DIR", &env.librariesDir},
      {"MINECRAFT_VERSION", &env.minecraftVersion}};
  if (key == "SIDE") return std::string("client");
  for (const auto& [name, value] : builtIn)
    if (key == name) return *value;
  const auto found = env.data.find(key);
  if (found == env.data.end()) return Fail("no data entry {{{}}}", key);
  const std::string_view value = found->second;
  if (bracketed(value)) return libraryPath(value.substr(1, value.size() - 2), env);
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
    return std::string(value.substr(1, value.size() - 2));
  if (value.starts_with('/')) return unpacked(value, env, installer);
  return std::string(value);
}

// The main class a processor's jar names in its manifest.
Result<std::string> mainClass(const std::string& jar) {
  auto archive = ZipReader::Open(jar);
  if (!archive) return Fail(archive.error());
  auto manifest = archive->Read("META-INF/MANIFEST.MF");
  if (!manifest) return Fail(manifest.error());
  std::string_view rest = *manifest;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    constexpr std::string_view kKey = "Main-Class:";
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    while (line.starts_with(' ')) line.remove_prefix(1);
    if (!line.empty()) return std::string(line);
  }
  return Fail("{} names no Main-Class", jar);
}

// The last lines of the log at `path`, read from its last kTailBytes.
std::string lastLines(const std::string& path) {
  auto text = platform::ReadWholeFile(path).value_or("");
  if (text.size() > kTailBytes) text.erase(0, text.size() - kTailBytes);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  std::size_t start = text.size();
  for (std::size_t lines = 0; start > 0 && lines < kTailLines; ++lines) {
    const auto newline = text.rfind('\n', start - 1);
    start = newline == std::string::npos ? 0 : newline;
  }
  if (start > 0) ++start;
  return text.substr(start);
}

struct Output {
  std::string path;
  net::Sha1Digest sha1;
};

Result<std::vector<Output>> outputsOf(const Processor& p, const ProcessorEnvironment& env,
                                      const ZipReader& installer) {
  std::vector<Output> out;
  for (const auto& [name, digest] : p.Outputs) {
    auto path = FillArgument(name, env, installer);
    if (!path) return Fail(path.error());
    auto text = FillArgument(digest, env, installer);
    if (!text) return Fail(text.error());
    auto sha1 = meta::convertSha1(*text);
    if (!sha1) return Fail("output {} of {} has no SHA-1: {}", *path, p.Jar, sha1.error());
    out.push_back({std::move(*path), *sha1});
  }
  return out;
}

Result<> run(const Processor& p, const ProcessorEnvironment& env, const ZipReader& installer,
             const runtime::JavaRuntime& jre, const meta::MetaSettings& settings,
             const std::string& log) {
  auto jar = libraryPath(p.Jar, env);
  if (!jar) return Fail(jar.error());
  auto main = mainClass(*jar);
  if (!main) return Fail(main.error());
  std::string classpath = *jar;
  for (const auto& entry : p.Classpath) {
    auto path = libraryPath(entry, env);
    if (!path) return Fail(path.error());
    classpath += settings.traits.classPathSeparator + *path;
  }
  std::vector<std::string> args = {"-cp", classpath, *main};
  for (const auto& arg : p.Args) {
    auto filled = FillArgument(arg, env, installer);
    if (!filled) return Fail(filled.error());
    args.push_back(std::move(*filled));
  }
  log::Debug("processor ARGS: [{}]", fmt::join(args, " "));
  const platform::ProcessOptions process{.program = jre.java,
                                         .arguments = std::move(args),
                                         .environment = {"JAVA_HOME=" + jre.home},
                                         .workingDir = env.root,
                                         .outputCopy = log};
  auto ran = platform::RunProcess(process);
  if (!ran) return Fail(ran.error());
  if (*ran != 0) return Fail("exit status {}:\n{}", *ran, lastLines(log));
  return {};
}

}  // namespace

Result<std::string> FillArgument(std::string_view argument, const ProcessorEnvironment& env,
                                 const ZipReader& installer) {
  if (bracketed(argument)) return libraryPath(argument.substr(1, argument.size() - 2), env);
  std::string out;
  for (std::size_t at = 0; at < argument.size();) {
    const auto open = argument.find('{', at);
    const auto close = open == std::string_view::npos ? open : argument.find('}', open);
    if (close == std::string_view::npos) {
      out += argument.substr(at);
      break;
    }
    out += argument.substr(at, open - at);
    auto value =
        dataValue(std::string(argument.substr(open + 1, close - open - 1)), env, installer);
    if (!value) return Fail(value.error());
    out += *value;
    at = close + 1;
  }
  return out;
}

Result<> RunClientProcessors(const Context& ctx, const std::vector<Processor>& processors,
                             const ProcessorEnvironment& env, const runtime::JavaVersion& java,
                             const meta::MetaSettings& settings, const meta::InstallStep& step) {
  std::vector<const Processor*> client;
  std::vector<std::vector<Output>> outputs;
  auto installer = ZipReader::Open(env.installer);
  if (!installer) return Fail(installer.error());
  bool allCheck = true;
  for (const auto& p : processors) {
    if (!p.RunsOnClient()) continue;
    auto named = outputsOf(p, env, *installer);
    if (!named) return Fail(named.error());
    // Without outputs, a processor leaves nothing to check: only the steps
    // after it show whether the chain is done.
    for (const auto& o : *named) allCheck = allCheck && net::FileHolds(o.path, o.sha1);
    client.push_back(&p);
    outputs.push_back(std::move(*named));
  }
  const bool anyOutput =
      std::any_of(outputs.begin(), outputs.end(), [](const auto& o) { return !o.empty(); });
  if (client.empty() || (anyOutput && allCheck)) {
    log::Info("the loader's processor outputs check: none runs");
    return {};
  }

  auto jre = runtime::ProvideRuntime(ctx, settings.appFolder, settings.runtime, java);
  if (!jre) return Fail(Wrap(jre.error(), "no Java runtime for the processors: {}", jre.error()));
  auto inUse = runtime::RuntimeInUse::Hold(jre->lockFile);
  if (!inUse)
    return Fail(Wrap(inUse.error(), "no Java runtime for the processors: {}", inUse.error()));
  if (auto made = platform::MakeDirs(env.workDir); !made) return Fail(made.error());

  const auto log = meta::JoinPath({env.workDir, "processor.log"});
  for (std::size_t i = 0; i < client.size(); ++i) {
    if (auto live = ctx.Err(); !live) return Fail(live.error());
    step(i, client.size());
    const auto& p = *client[i];
    log::Info("running the loader's processor {} ({} of {})", p.Jar, i + 1, client.size());
    if (auto ran = run(p, env, *installer, *jre, settings, log); !ran)
      return Fail(Wrap(ran.error(), "processor {} failed: {}", p.Jar, ran.error())
                      .With(meta::LoaderSetupFailed{}));
    for (const auto& o : outputs[i])
      if (!net::FileHolds(o.path, o.sha1))
        return Fail(Errorf("processor {} failed: {} does not hold {}", p.Jar, o.path,
                           meta::HashSha1::FromDigest(o.sha1).Text())
                        .With(meta::LoaderSetupFailed{}));
  }
  step(client.size(), client.size());
  return {};
}

}  // namespace orvane::loader::forge
