#include "sync/launcher_json.hpp"

#include <cstdint>

namespace orvane::sync {

Result<pb::ModpackMeta::Launcher> LauncherFromJSON(const nlohmann::json& value) {
  // An integer first (null reads as zero, as an integer decoder leaves it)...
  if (value.is_null()) return pb::ModpackMeta::Vanilla;
  if (value.is_number_integer() || value.is_number_unsigned()) {
    if (value.is_number_unsigned()) {
      const auto n = value.get<std::uint64_t>();
      if (n <= static_cast<std::uint64_t>(INT32_MAX)) {
        return static_cast<pb::ModpackMeta::Launcher>(static_cast<int>(n));
      }
    } else {
      const auto n = value.get<std::int64_t>();
      if (n >= INT32_MIN && n <= INT32_MAX) {
        return static_cast<pb::ModpackMeta::Launcher>(static_cast<int>(n));
      }
    }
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
