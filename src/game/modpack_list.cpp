#include "game/modpack_list.hpp"

#include "platform/file_system.hpp"
#include "sync/client.hpp"
#include "sync/message_text.hpp"
#include "sync/rpc_status.hpp"
#include "sync/version.hpp"
#include "util/log.hpp"

namespace orvane::game {

namespace {
// The wire's values are the loader kinds' own.
using Wire = pb::ModpackMeta;
using loader::LoaderKind;
static_assert(static_cast<LoaderKind>(Wire::Vanilla) == LoaderKind::Vanilla &&
              static_cast<LoaderKind>(Wire::Forge) == LoaderKind::Forge &&
              static_cast<LoaderKind>(Wire::Fabric) == LoaderKind::Fabric &&
              static_cast<LoaderKind>(Wire::NeoForge) == LoaderKind::NeoForge);
}  // namespace

std::vector<ModpackInfo> VisibleModpacks(const pb::ModpackList& list) {
  std::vector<ModpackInfo> out;
  for (const auto& meta : list.modpacks()) {
    if (meta.hidden()) continue;
    ModpackInfo info;
    info.Id = meta.has_modpack() ? meta.modpack().id() : "";
    // The id becomes the game folder's name: one that is not a plain name
    // could point anywhere on the player's disk.
    if (!platform::IsPlainName(info.Id)) {
      log::Warning("modpack {:?} left out of the list: its id {:?} is not a plain folder name",
                   meta.name(), info.Id);
      continue;
    }
    info.Logo = meta.icon();
    info.Name = meta.name();
    info.Description = meta.description();
    info.Versions.Minecraft =
        sync::VerString(meta.has_minecraft_version() ? &meta.minecraft_version() : nullptr);
    info.Versions.Modpack =
        sync::VerString(meta.has_modpack_version() ? &meta.modpack_version() : nullptr);
    info.Versions.Loader =
        sync::VerString(meta.has_loader_version() ? &meta.loader_version() : nullptr);
    info.Kind = static_cast<LoaderKind>(meta.launcher());
    if (!meta.server_address().empty()) {
      auto server = ParseServerAddress(meta.server_address());
      if (server) {
        info.Server = std::move(*server);
      } else {
        log::Warning("modpack {:?}: server address {:?} ignored: {}", info.Id,
                     meta.server_address(), server.error());
      }
    }
    out.push_back(std::move(info));
  }
  return out;
}

Result<std::vector<ModpackInfo>> FetchModpacks(const Context& ctx,
                                               const std::shared_ptr<sync::TSyncClient>& client) {
  // A null client becomes an ordinary failed result, so it takes the same log-and-return path as a
  // failed call.
  Result<pb::ModpackList> list =
      client ? client->ListModpacks(ctx, pb::ModpackFilters{}, {sync::FailFast{}})
             : Fail("no sync service client");
  if (!list) {
    log::Error("unable to get modpacks meta from remote server: {}", list.error());
    return Fail(list.error());
  }
  // The size check must come first, since modpacks(0) is out of range on an empty list.
  if (list->modpacks_size() > 0) log::Debug("got modpack {}", list->modpacks(0));
  return VisibleModpacks(*list);
}

Result<std::vector<ModpackInfo>> FetchModpacksWithRetry(
    const Context& ctx, const std::shared_ptr<sync::TSyncClient>& client,
    std::span<const std::chrono::milliseconds> pauses) {
  return net::RetryWithBackoff<std::vector<ModpackInfo>>(
      ctx, pauses, [&](const Context& c) { return FetchModpacks(c, client); }, sync::MayPass);
}

}  // namespace orvane::game
