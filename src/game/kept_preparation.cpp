/*
 * Records which files a finished preparation checked, and later builds a launcher from that record
 * once the disk agrees with it. KeepPreparation gathers the files, hashes those with an unknown
 * digest or size, and writes the record as JSON into the game folder. ReadKeptPreparation parses
 * and vets it. KeptLauncher has CountUnmatchedFiles compare the record with the disk and goes on
 * only when the count is zero. Paths are kept relative to one of three base folders, which Folders
 * turns into places on disk.
 */
#include "game/kept_preparation.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>

#include "game/meta/hash_sha1.hpp"
#include "game/meta/minecraft_version.hpp"
#include "game/runtime/provide.hpp"
#include "net/download.hpp"
#include "net/verify_index.hpp"
#include "platform/atomic_file.hpp"
#include "platform/file.hpp"
#include "platform/file_stamp.hpp"
#include "platform/file_system.hpp"
#include "util/hex.hpp"
#include "util/json_read.hpp"
#include "util/log.hpp"

namespace orvane::game {

namespace {

constexpr const char* kFileName = ".orvane-kept.json";

// Used in both directions: stored() looks up the name of a base and restoredFile() the base of a
// name. Changing a name makes records already on disk fail as an unknown folder, and a new
// FileBase value needs a row here, or it is stored with an empty name.
constexpr std::pair<FileBase, const char*> kBaseNames[] = {
    {FileBase::GameRoot, "root"}, {FileBase::GameFolder, "game"}, {FileBase::Runtime, "runtime"}};

// The folders a kept preparation's paths are relative to.
struct Folders {
  // Both places that build a Folders fill it by position, so this order matters. `runtime` is
  // empty when the preparation names no runtime component.
  std::string root, game, runtime;

  const std::string& Of(FileBase base) const {
    return base == FileBase::GameRoot ? root : base == FileBase::GameFolder ? game : runtime;
  }
  // Where `file` is on disk, as the download scheduler names it.
  Result<std::string> PathOf(const CheckedFile& file) const {
    // A refused path is an error here; KeepPreparation gives up on it, while CountUnmatchedFiles
    // counts the file as unmatched.
    auto path = platform::SafeJoin(Of(file.base), file.path);
    if (!path) return Fail(path.error());
    return path->string();
  }
};

Result<Folders> foldersOf(const KeptPreparation& kept, const std::filesystem::path& gameDir,
                          const GameSettings& settings) {
  auto root = meta::GameRootDir(settings.meta.appFolder);
  if (!root) return Fail(root.error());
  Folders folders{*root, gameDir.string(), ""};
  if (!kept.RuntimeComponent.empty()) {
    auto runtime = runtime::CheckedRuntime(settings.meta.appFolder, settings.meta.runtime,
                                           kept.RuntimeComponent);
    if (!runtime) return Fail(runtime.error());
    folders.runtime = runtime->home;
  }
  return folders;
}

// The stored form of one file.
struct StoredFile {
  std::string In, Path, Sha1;
  std::int64_t Size = 0;
};

Result<> ReadJSON(const nlohmann::json& value, StoredFile& out) {
  // All four keys are required because stored() writes all four; a missing one means the file is
  // damaged.
  return json::Fields(value, "kept file is not an object")
      .Required("in", out.In)
      .Required("path", out.Path)
      .Required("size", out.Size)
      .Required("sha1", out.Sha1)
      .Done();
}

struct StoredPreparation {
  loader::LoaderKind Kind = loader::LoaderKind::Vanilla;
  // Server and Runtime are empty strings when the preparation has none.
  std::string Version, Server, Runtime;
  std::vector<StoredFile> Files;
};

Result<> ReadJSON(const nlohmann::json& value, StoredPreparation& out) {
  return json::Fields(value, "kept preparation is not an object")
      .Required("kind", out.Kind)
      .Required("version", out.Version)
      .Required("server", out.Server)
      .Required("runtime", out.Runtime)
      .Required("files", out.Files)
      .Done();
}

void appendString(std::string& out, std::string_view text) {
  out += '"';
  // Where char is signed, UTF-8 bytes from 0x80 up are negative; without the cast they would count
  // as control characters and be escaped one by one.
  const auto plain = [](char c) {
    return c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20;
  };
  while (!text.empty()) {
    // Runs of plain characters at once: most paths are one run.
    const auto run = std::find_if_not(text.begin(), text.end(), plain) - text.begin();
    out.append(text.substr(0, static_cast<std::size_t>(run)));
    text.remove_prefix(static_cast<std::size_t>(run));
    // The text ended in a plain run, and front() must not be called on an empty view.
    if (text.empty()) break;
    const char c = text.front();
    text.remove_prefix(1);
    if (c == '"' || c == '\\')
      out.append({'\\', c});
    else
      out += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
  }
  out += '"';
}

// The stored form, written directly: a DOM of thousands of files cost more
// than the rest of an unchanged run.
std::string stored(const KeptPreparation& kept) {
  // The text has to be the same for the same preparation, because KeepPreparation compares it byte
  // for byte with the file on disk. Its keys must match the ReadJSON overloads above. The kind
  // goes out as the enum's number, so renumbering LoaderKind changes what existing records mean.
  std::string out =
      "{\"kind\":" + std::to_string(static_cast<std::int32_t>(kept.Kind)) + ",\"version\":";
  appendString(out, kept.Version);
  out += ",\"server\":";
  appendString(out, kept.Server ? kept.Server->Text() : "");
  out += ",\"runtime\":";
  appendString(out, kept.RuntimeComponent);
  out += ",\"files\":[";
  for (const auto& file : kept.Files) {
    // Comparing addresses finds the first element without an index, so the comma goes between
    // entries and not before the first.
    if (&file != kept.Files.data()) out += ',';
    std::string_view in;
    for (const auto& [base, name] : kBaseNames)
      if (base == file.base) in = name;
    out += "{\"in\":";
    appendString(out, in);
    out += ",\"path\":";
    appendString(out, file.path);
    out += ",\"size\":";
    // The longest 64-bit value takes 20 characters, sign included, so to_chars cannot run out of
    // room. It writes no terminator; the returned ptr marks the end of the digits.
    char digits[24];
    out.append(digits, std::to_chars(std::begin(digits), std::end(digits), file.size).ptr);
    out += ",\"sha1\":\"";
    // The raw digest bytes become hex digits, 20 bytes giving 40 characters. Hex needs no
    // escaping, so the quotes are written directly.
    AppendHex(out,
              std::string_view(reinterpret_cast<const char*>(file.sha1.data()), file.sha1.size()));
    out += "\"}";
  }
  out += "]}";
  return out;
}

Result<CheckedFile> restoredFile(const StoredFile& file, bool hasRuntime) {
  CheckedFile out;
  // Needed because out.base starts as GameRoot: without the flag, a name missing from the table
  // would pass as a file of the game root.
  bool known = false;
  for (const auto& [base, name] : kBaseNames) {
    if (file.In != name) continue;
    out.base = base;
    known = true;
  }
  // A runtime file without a runtime component has no folder to be resolved against.
  if (!known || (out.base == FileBase::Runtime && !hasRuntime))
    return Fail("unknown folder {:?} of {:?}", file.In, file.Path);
  if (!platform::IsContainedRelativePath(file.Path)) return Fail("unsafe path {:?}", file.Path);
  auto sha1 = meta::convertSha1(file.Sha1);
  if (!sha1) return Fail(Wrap(sha1.error(), "digest of {:?}: {}", file.Path, sha1.error()));
  out.path = file.Path;
  out.sha1 = *sha1;
  out.size = file.Size;
  return out;
}

// The preparation a stored one describes, under the checks a live one passes.
Result<KeptPreparation> restored(const StoredPreparation& stored) {
  KeptPreparation kept;
  kept.Kind = stored.Kind;
  if (!platform::IsPlainName(stored.Version))
    return Fail("version {:?} is not a folder name", stored.Version);
  kept.Version = stored.Version;
  if (!stored.Server.empty()) {
    auto server = ParseServerAddress(stored.Server);
    if (!server) return Fail(server.error());
    kept.Server = std::move(*server);
  }
  if (!stored.Runtime.empty() && !platform::IsPlainName(stored.Runtime))
    return Fail("runtime {:?} is not a folder name", stored.Runtime);
  kept.RuntimeComponent = stored.Runtime;
  // One bad entry rejects the whole preparation. If it were skipped, CountUnmatchedFiles would not
  // look at that file and could report a full match.
  for (const auto& file : stored.Files) {
    auto restoredOne = restoredFile(file, !kept.RuntimeComponent.empty());
    if (!restoredOne) return Fail(restoredOne.error());
    kept.Files.push_back(std::move(*restoredOne));
  }
  return kept;
}

// Whether `file`, at `path`, holds its size and digest.
bool matches(const CheckedFile& file, const std::string& path, const net::VerifyIndex& index) {
  // Goes from cheap to costly: a wrong size settles it without reading the file, a vouching index
  // saves the hash, and what remains is hashed in full.
  auto stamp = platform::StatFile(path);
  if (!stamp || stamp->size != file.size) return false;
  if (index.Vouches(path, *stamp, file.sha1)) return true;
  auto digest = net::FileSha1(path);
  return digest && *digest == file.sha1;
}

// Whether `file` holds exactly `text`, compared a block at a time so that a
// large preparation is not held twice.
bool holds(const std::filesystem::path& file, std::string_view text) {
  auto opened = platform::File::Open(file, platform::File::Access::Read);
  if (!opened) return false;
  std::array<char, 64 * 1024> block;
  for (;;) {
    auto got = opened->Read(block);
    if (!got) return false;
    // At the end of the file the two are equal only if `text` is used up as well; a file that is a
    // mere prefix of `text` leaves some over. With full blocks, 100,000 equal bytes compare as
    // 65,536, then 34,464, then this final empty read.
    if (*got == 0) return text.empty();
    if (*got > text.size() || text.substr(0, *got) != std::string_view(block.data(), *got))
      return false;
    text.remove_prefix(*got);
  }
}

}  // namespace

Result<> KeepPreparation(const Launcher& launcher, const ModpackInfo& modpack) {
  KeptPreparation kept;
  kept.Kind = modpack.Kind;
  kept.Version = modpack.LauncherID();
  kept.Server = modpack.Server;
  const auto& runtime = launcher.Runtime();
  if (runtime) kept.RuntimeComponent = runtime->component;
  kept.Files = launcher.CheckedFiles();
  // Profile files are added with a zero digest and size 0, so the loop below takes both from disk.
  // KeptLauncher later hands these digests to ReadKeptVersion.
  for (const auto& profile : launcher.Version().ProfileFiles())
    kept.Files.push_back({FileBase::GameRoot, profile, {}, 0});

  const Folders folders{launcher.Version().RootDir(), launcher.GameDir(),
                        runtime ? runtime->home : ""};
  for (auto& file : kept.Files) {
    // Both values must be known to skip hashing. A file that really is empty also has size 0, so
    // it is hashed too and simply keeps that size.
    if (!net::IsZero(file.sha1) && file.size > 0) continue;
    auto path = folders.PathOf(file);
    if (!path) return Fail(path.error());
    auto hashed = net::HashFile(*path);
    if (!hashed) return Fail(Wrap(hashed.error(), "unable to keep {}: {}", *path, hashed.error()));
    file.sha1 = hashed->digest;
    file.size = hashed->bytes;
  }
  const auto file = std::filesystem::path(launcher.GameDir()) / kFileName;
  const auto text = stored(kept);
  // A run that changed nothing leaves the file alone: most runs change nothing.
  if (holds(file, text)) return {};
  // Only a cache: a file a crash cut short is ignored when read.
  return platform::ReplaceFileAtomically(file, text, 0600, platform::Durability::Unsynced);
}

std::optional<KeptPreparation> ReadKeptPreparation(const std::filesystem::path& gameDir) {
  const auto file = gameDir / kFileName;
  const auto text = platform::ReadWholeFile(file);
  if (!text) return std::nullopt;
  auto decoded = json::Decode<StoredPreparation>(*text);
  // Joins a decoding failure and a failed check into one result, so a single warning covers both.
  auto kept = decoded ? restored(*decoded) : Result<KeptPreparation>(Fail(decoded.error()));
  if (!kept) {
    log::Warning("kept preparation {} ignored: {}", file.string(), kept.error());
    return std::nullopt;
  }
  return std::move(*kept);
}

Result<std::size_t> CountUnmatchedFiles(const KeptPreparation& kept,
                                        const std::filesystem::path& gameDir,
                                        const GameSettings& settings) {
  auto folders = foldersOf(kept, gameDir, settings);
  if (!folders) return Fail(folders.error());
  // This is the index name Launcher::Create gives its scheduler, so what a preparation found right
  // can be vouched for here.
  const auto index = net::VerifyIndex::Load((gameDir / kVerifyIndexName).string());
  std::size_t unmatched = 0;
  for (const auto& file : kept.Files) {
    // A path that cannot be resolved counts as unmatched instead of ending the loop, so the total
    // covers the whole list.
    auto path = folders->PathOf(file);
    if (path && matches(file, *path, index)) continue;
    log::Debug("{} does not match the kept preparation", path ? *path : file.path);
    ++unmatched;
  }
  return unmatched;
}

Result<std::unique_ptr<Launcher>> KeptLauncher(const Context& ctx, const KeptPreparation& kept,
                                               const std::filesystem::path& gameDir,
                                               const GameSettings& settings) {
  // This comes before ReadKeptVersion so that the version is not read while files on disk differ
  // from the record.
  auto unmatched = CountUnmatchedFiles(kept, gameDir, settings);
  if (!unmatched) return Fail(unmatched.error());
  if (*unmatched > 0)
    return Fail(Errorf("{} files do not match the kept preparation", *unmatched)
                    .With(UnmatchedFiles{*unmatched}));

  // Digests by path under the game root, for ReadKeptVersion to look up; a path with no entry gets
  // nullopt. If a path occurs twice, the later entry wins.
  std::map<std::string, net::Sha1Digest> rootDigests;
  for (const auto& file : kept.Files)
    if (file.base == FileBase::GameRoot) rootDigests[file.path] = file.sha1;
  auto mc =
      meta::ReadKeptVersion(ctx, kept.Kind, kept.Version, settings.meta,
                            [&](const std::string& relative) -> std::optional<net::Sha1Digest> {
                              const auto found = rootDigests.find(relative);
                              if (found == rootDigests.end()) return std::nullopt;
                              return found->second;
                            });
  if (!mc) return Fail(mc.error());

  std::optional<runtime::RuntimePlan> runtime;
  if (!kept.RuntimeComponent.empty()) {
    // Resolved again because foldersOf kept just the home folder, while the launcher needs the
    // whole plan.
    auto checked = runtime::CheckedRuntime(settings.meta.appFolder, settings.meta.runtime,
                                           kept.RuntimeComponent);
    if (!checked) return Fail(checked.error());
    runtime = std::move(*checked);
  }
  auto scheduler = std::make_unique<net::DownloadScheduler>(ctx, (*mc)->RootDir());
  // The scheduler has nothing queued and there is no manifest, since the files were matched above.
  // CheckedFiles() stays empty in this launcher, as Create is what fills it. The kept server is
  // passed on only when the settings ask to join one.
  return std::make_unique<Launcher>(
      ctx, std::move(*mc), std::move(scheduler), std::nullopt, gameDir.string(), settings,
      settings.joinServer ? kept.Server : std::nullopt, std::move(runtime));
}

}  // namespace orvane::game
