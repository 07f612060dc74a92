#include "game/server.hpp"

#include <openssl/evp.h>

namespace orvane::game {

namespace {
std::string base64(const std::vector<std::uint8_t>& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                  static_cast<int>(bytes.size()));
  return out;
}

std::optional<std::vector<std::uint8_t>> unbase64(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out(3 * text.size() / 4);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  std::size_t padding = 0;
  for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) ++padding;
  out.resize(static_cast<std::size_t>(n) - padding);
  return out;
}

template <class T>
void readKey(const nlohmann::json& j, const char* key, T& field) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  try {
    field = it->get<T>();
  } catch (const nlohmann::json::exception&) {
    // A key of the wrong type is left as it was, like a missing one.
  }
}

void putText(nlohmann::json& j, const char* key, const std::string& value) {
  if (!value.empty()) j[key] = value;
}
}  // namespace

std::string ModpackInfo::LauncherID() const {
  switch (Kind) {
    case Vanilla:
      return Versions.Minecraft;
    case Fabric:
      return "fabric-loader-" + Versions.Loader + "-" + Versions.Minecraft;
    default:
      return "<unknown>";
  }
}

void to_json(nlohmann::json& j, const ModpackVersions& v) {
  j = nlohmann::json::object();
  putText(j, "minecraft", v.Minecraft);
  putText(j, "modpack", v.Modpack);
  putText(j, "loader", v.Loader);
}

void from_json(const nlohmann::json& j, ModpackVersions& v) {
  readKey(j, "minecraft", v.Minecraft);
  readKey(j, "modpack", v.Modpack);
  readKey(j, "loader", v.Loader);
}

void to_json(nlohmann::json& j, const ModpackInfo& m) {
  j = nlohmann::json::object();
  putText(j, "id", m.Id);
  putText(j, "logo", m.Logo);
  putText(j, "name", m.Name);
  putText(j, "description", m.Description);
  j["versions"] = m.Versions;
  if (m.Kind != 0) j["kind"] = m.Kind;
  if (!m.Hash.empty()) j["hash"] = base64(m.Hash);
  if (m.LastUpdated != 0) j["last_updated"] = m.LastUpdated;
}

void from_json(const nlohmann::json& j, ModpackInfo& m) {
  readKey(j, "id", m.Id);
  readKey(j, "logo", m.Logo);
  readKey(j, "name", m.Name);
  readKey(j, "description", m.Description);
  readKey(j, "versions", m.Versions);
  readKey(j, "kind", m.Kind);
  std::string hash;
  readKey(j, "hash", hash);
  if (auto bytes = unbase64(hash)) m.Hash = *bytes;
  readKey(j, "last_updated", m.LastUpdated);
}

void to_json(nlohmann::json& j, const ServerInfo& s) {
  j = {{"modpack", s.Modpack}, {"state", s.State}, {"progress", s.Progress}};
  if (!s.Error.empty()) j["error"] = s.Error;
}

void to_json(nlohmann::json& j, const Server& s) {
  j = {{"show_servers_selector", s.ShowServersSelector},
       {"is_loading", s.IsLoading},
       {"list", s.List ? nlohmann::json(*s.List) : nlohmann::json(nullptr)},
       {"current", s.Current ? nlohmann::json(*s.Current) : nlohmann::json(nullptr)}};
}

}  // namespace orvane::game
