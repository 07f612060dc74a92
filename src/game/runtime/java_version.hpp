// Which Java a game version runs on: the profile's "javaVersion" record, or
// for profiles without one the choice the game's own launcher makes.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace orvane::runtime {

struct JavaVersion {
  std::string Component;  // the runtime manifest's component, such as "java-runtime-delta"
  int MajorVersion = 0;

  bool operator==(const JavaVersion&) const = default;
};

// The component becomes a folder name, so it must be a plain name; the major
// version is a positive number below 1000.
Result<> ReadJSON(const nlohmann::json& j, JavaVersion& v);

// `declared` when the profile has it; otherwise Java 8 ("jre-legacy") for
// versions released before 1.17 and Java 17 ("java-runtime-gamma") after,
// judged by the profile's releaseTime (ISO 8601, as the services write it).
// A profile with neither is an old one: Java 8.
JavaVersion ChooseJava(const std::optional<JavaVersion>& declared, std::string_view releaseTime);

}  // namespace orvane::runtime
