/*
 * Turns the modpack list and the selected modpack into the JSON the page reads. Converting a
 * Server pulls in the other overloads, since its records nest down to the versions. Several fields
 * get a key only when they are set, so a missing key stands for the default value.
 */
#include "game/server.hpp"

#include <openssl/evp.h>

#include "game/loader/loaders.hpp"

namespace orvane::game {

namespace {
std::string base64(const std::vector<std::uint8_t>& bytes) {
  // Base64 gives 4 characters for every 3 bytes begun: 20 bytes make 7 groups, so 28 characters.
  // The zero byte EVP_EncodeBlock adds lands on the string's own terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                  static_cast<int>(bytes.size()));
  return out;
}

void putText(nlohmann::json& j, const char* key, const std::string& value) {
  if (!value.empty()) j[key] = value;
}
}  // namespace

std::string ModpackInfo::LauncherID() const {
  auto loader = loader::FindLoader(Kind);
  return loader ? (*loader)->versionId(Versions.Minecraft, Versions.Loader) : "<unknown>";
}

const char* ServerStateName(ServerState state) {
  switch (state) {
    case ServerState::Selected:
      return "";
    case ServerState::Validating:
      return "validating";
    case ServerState::Downloading:
      return "downloading";
    case ServerState::Ready:
      return "ready";
    case ServerState::Running:
      return "running";
    case ServerState::Failed:
      return "error";
  }
  // Reached only by a value outside the enumerators, as every case above returns.
  return "";
}

void to_json(nlohmann::json& j, const ModpackVersions& v) {
  // Without this, a record with no text set would become null instead of {}.
  j = nlohmann::json::object();
  putText(j, "minecraft", v.Minecraft);
  putText(j, "modpack", v.Modpack);
  putText(j, "loader", v.Loader);
}

void to_json(nlohmann::json& j, const ModpackInfo& m) {
  j = nlohmann::json::object();
  putText(j, "id", m.Id);
  putText(j, "logo", m.Logo);
  putText(j, "name", m.Name);
  putText(j, "description", m.Description);
  j["versions"] = m.Versions;
  if (m.Kind != loader::LoaderKind::Vanilla) j["kind"] = m.Kind;
  if (!m.Hash.empty()) j["hash"] = base64(m.Hash);
  if (m.LastUpdated != 0) j["last_updated"] = m.LastUpdated;
}

void to_json(nlohmann::json& j, const ServerInfo& s) {
  j = {{"modpack", s.Modpack}, {"state", ServerStateName(s.State)}, {"progress", s.Progress}};
  if (!s.Error.empty()) j["error"] = s.Error;
  if (s.Problem) j["error_problem"] = *s.Problem;
  if (s.PlayInstalled) j["play_installed"] = true;
}

void to_json(nlohmann::json& j, const Server& s) {
  // A list not fetched yet becomes null, while a fetched but empty one becomes [].
  j = {{"show_servers_selector", s.ShowServersSelector},
       {"is_loading", s.IsLoading},
       {"list", s.List ? nlohmann::json(*s.List) : nlohmann::json(nullptr)},
       {"current", s.Current ? nlohmann::json(*s.Current) : nlohmann::json(nullptr)}};
  if (s.OfflineListFetchedAt) j["offline"] = {{"fetched_at", *s.OfflineListFetchedAt}};
}

}  // namespace orvane::game
