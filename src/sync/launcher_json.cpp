#include "sync/launcher_json.hpp"

#include <cstdint>

#include "util/json_read.hpp"

namespace orvane::sync {

Result<pb::ModpackMeta::Launcher> LauncherFromJSON(const nlohmann::json& value) {
  // A number first (null reads as zero, as an integer decoder leaves it)...
  if (value.is_null()) return pb::ModpackMeta::Vanilla;
  if (value.is_number()) {
    std::int32_t number = 0;
    if (auto read = json::ReadJSON(value, number); !read) return Fail(read.error());
    return static_cast<pb::ModpackMeta::Launcher>(number);
  }
  // ...then the value's exact name.
  if (!value.is_string()) {
    return Fail("cannot unmarshal {} into a minecraft launcher name", value.dump());
  }
  const auto& name = value.get_ref<const std::string&>();
  pb::ModpackMeta::Launcher launcher;
  if (!pb::ModpackMeta::Launcher_Parse(name, &launcher)) {
    return Fail("invalid minecraft launcher: {}", name);
  }
  return launcher;
}

nlohmann::json LauncherToJSON(pb::ModpackMeta::Launcher value) {
  return static_cast<int>(value);
}

}  // namespace orvane::sync
