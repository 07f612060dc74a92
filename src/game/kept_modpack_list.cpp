/*
 * Saves a modpack list as one JSON file in the cache folder and reads it back later. On the way
 * out stored() flattens a ModpackInfo into plain keys; on the way in the ReadJSON overloads fill
 * KeptFile, and restored() turns its entries into ModpackInfo again. A file that cannot be read or
 * decoded gives no list, while a bad entry drops just itself. The keys written and the keys read
 * have to be changed together.
 */
#include "game/kept_modpack_list.hpp"

#include <nlohmann/json.hpp>

#include "platform/atomic_file.hpp"
#include "platform/file_system.hpp"
#include "util/json_read.hpp"
#include "util/log.hpp"

namespace orvane::game {

namespace {

constexpr const char* kFileName = "modpacks.json";

// The stored form of one modpack: what the page shows plus the server it joins.
struct KeptModpack {
  std::string Id, Logo, Name, Description, Minecraft, Modpack, Loader, Server;
  loader::LoaderKind Kind = loader::LoaderKind::Vanilla;
};

Result<> ReadJSON(const nlohmann::json& value, KeptModpack& out) {
  // The id is the one key registered as required, because restored() drops an entry whose id fails
  // its check.
  return json::Fields(value, "modpack is not an object")
      .Required("id", out.Id)
      .Optional("logo", out.Logo)
      .Optional("name", out.Name)
      .Optional("description", out.Description)
      .Optional("minecraft", out.Minecraft)
      .Optional("modpack", out.Modpack)
      .Optional("loader", out.Loader)
      .Optional("kind", out.Kind)
      .Optional("server", out.Server)
      .Done();
}

struct KeptFile {
  std::int64_t FetchedAt = 0;
  std::vector<KeptModpack> Modpacks;
};

Result<> ReadJSON(const nlohmann::json& value, KeptFile& out) {
  return json::Fields(value, "kept modpack list is not an object")
      .Required("fetched_at", out.FetchedAt)
      .Required("modpacks", out.Modpacks)
      .Done();
}

nlohmann::json stored(const ModpackInfo& m) {
  // A modpack without a server is written with an empty string, which restored() takes as no
  // server.
  return {{"id", m.Id},
          {"logo", m.Logo},
          {"name", m.Name},
          {"description", m.Description},
          {"minecraft", m.Versions.Minecraft},
          {"modpack", m.Versions.Modpack},
          {"loader", m.Versions.Loader},
          {"kind", m.Kind},
          {"server", m.Server ? m.Server->Text() : ""}};
}

// The modpack a stored entry describes, under the checks a live one passes.
std::optional<ModpackInfo> restored(KeptModpack kept) {
  // The id is checked before anything is moved out of `kept`, so the warning can still print it.
  // The later server warning prints info.Id because kept.Id has been moved by then.
  if (!platform::IsPlainName(kept.Id)) {
    log::Warning("kept modpack {:?} ignored: its id is not a plain folder name", kept.Id);
    return std::nullopt;
  }
  ModpackInfo info;
  info.Id = std::move(kept.Id);
  info.Logo = std::move(kept.Logo);
  info.Name = std::move(kept.Name);
  info.Description = std::move(kept.Description);
  // The order is positional and all three are strings, so a swap would compile and go unnoticed.
  info.Versions = {std::move(kept.Minecraft), std::move(kept.Modpack), std::move(kept.Loader)};
  info.Kind = kept.Kind;
  if (!kept.Server.empty()) {
    auto server = ParseServerAddress(kept.Server);
    if (!server) {
      log::Warning("kept modpack {:?} ignored: {}", info.Id, server.error());
      return std::nullopt;
    }
    info.Server = std::move(*server);
  }
  return info;
}

}  // namespace

Result<> KeepModpackList(const std::filesystem::path& cacheDir, const KeptModpackList& list) {
  // Started as an array on purpose: a default json value is null, and an empty list would then be
  // stored as null instead of [].
  nlohmann::json modpacks = nlohmann::json::array();
  for (const auto& m : list.Modpacks) modpacks.push_back(stored(m));
  const nlohmann::json doc = {{"fetched_at", list.FetchedAt}, {"modpacks", std::move(modpacks)}};
  // The player may have cleared the cache folder while the launcher runs;
  // it is made again as the launcher makes it at start.
  if (auto made = platform::MakeDirs(cacheDir, 0750); !made) return made;
  // Only a cache: a file a crash cut short is ignored when read.
  return platform::ReplaceFileAtomically(cacheDir / kFileName, doc.dump(), 0600,
                                         platform::Durability::Unsynced);
}

std::optional<KeptModpackList> ReadKeptModpackList(const std::filesystem::path& cacheDir) {
  const auto file = cacheDir / kFileName;
  const auto text = platform::ReadWholeFile(file);
  if (!text) return std::nullopt;
  auto decoded = json::Decode<KeptFile>(*text);
  if (!decoded) {
    log::Warning("kept modpack list {} ignored: {}", file.string(), decoded.error());
    return std::nullopt;
  }
  KeptModpackList list{{}, decoded->FetchedAt};
  for (auto& kept : decoded->Modpacks) {
    if (auto info = restored(std::move(kept))) list.Modpacks.push_back(std::move(*info));
  }
  // A list whose entries were all dropped still comes back, empty but with its time, which a
  // caller can tell from nullopt.
  return list;
}

}  // namespace orvane::game
