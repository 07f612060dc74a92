#include "game/runtime/java_version.hpp"

#include <nlohmann/json.hpp>

#include "platform/file_system.hpp"
#include "util/json_read.hpp"

namespace orvane::runtime {

namespace {

// 1.17 came out on this day; every later profile names its Java anyway.
constexpr std::string_view kFirstJava17Release = "2021-06-08";

}  // namespace

Result<> ReadJSON(const nlohmann::json& j, JavaVersion& v) {
  auto read = json::Fields(j, "javaVersion")
                  .Required("component", v.Component)
                  .Required("majorVersion", v.MajorVersion)
                  .Done();
  if (!read) return read;
  if (!platform::IsPlainName(v.Component))
    return Fail("javaVersion: component {:?} is not a folder name", v.Component);
  if (v.MajorVersion < 1 || v.MajorVersion > 999)
    return Fail("javaVersion: majorVersion {} is out of range", v.MajorVersion);
  return {};
}

JavaVersion ChooseJava(const std::optional<JavaVersion>& declared, std::string_view releaseTime) {
  if (declared) return *declared;
  // A profile without either key is older still than the records.
  if (releaseTime.empty() || releaseTime < kFirstJava17Release) return {"jre-legacy", 8};
  return {"java-runtime-gamma", 17};
}

}  // namespace orvane::runtime
