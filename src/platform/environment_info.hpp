// What the shell tells the page and the flow about the machine.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace orvane::platform {

struct EnvironmentInfo {
  std::string buildType;  // "production" or "dev"
  std::string platform;   // "windows", "darwin", "linux"
  std::string arch;       // "amd64", ...

  bool operator==(const EnvironmentInfo&) const = default;
};

inline void to_json(nlohmann::json& j, const EnvironmentInfo& e) {
  j = {{"buildType", e.buildType}, {"platform", e.platform}, {"arch", e.arch}};
}

}  // namespace orvane::platform
