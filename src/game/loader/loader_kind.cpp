#include "game/loader/loader_kind.hpp"

#include <nlohmann/json.hpp>

#include "util/json_read.hpp"

namespace orvane::loader {

std::string LoaderKindName(LoaderKind kind) {
  switch (kind) {
    case LoaderKind::Vanilla:
      return "Vanilla";
    case LoaderKind::Forge:
      return "Forge";
    case LoaderKind::Fabric:
      return "Fabric";
    case LoaderKind::NeoForge:
      return "NeoForge";
  }
  return std::to_string(static_cast<std::int32_t>(kind));
}

Result<> ReadJSON(const nlohmann::json& value, LoaderKind& kind) {
  std::int32_t number = 0;
  if (auto read = json::ReadJSON(value, number); !read) return read;
  kind = static_cast<LoaderKind>(number);
  return {};
}

}  // namespace orvane::loader
