/*
 * Parses an installer's profile text into one of two shapes, chosen by the keys it holds.
 * ParseInstallProfile hands the JSON to readLegacy or readModern, wraps their errors, and on
 * success fills exactly one member of the result. The ReadJSON overloads read the data entries and
 * processors nested in a modern profile.
 */
#include "game/loader/forge/install_profile.hpp"

#include <algorithm>

#include "util/json_read.hpp"

namespace orvane::loader::forge {

namespace {

// The highest install profile format version (its "spec") this reader knows.
constexpr int kMaxFormatVersion = 1;

}  // namespace

// Stays outside the unnamed namespace because the header declares it and its reader.
struct SidedValue {
  std::string Client;
};

Result<> ReadJSON(const nlohmann::json& j, SidedValue& v) {
  return json::Fields(j, "data entry").Optional("client", v.Client).Done();
}

Result<> ReadJSON(const nlohmann::json& j, Processor& p) {
  return json::Fields(j, "processor")
      .Required("jar", p.Jar)
      .Optional("classpath", p.Classpath)
      .Optional("args", p.Args)
      .Optional("outputs", p.Outputs)
      .Optional("sides", p.Sides)
      .Done();
}

namespace {

Result<ModernProfile> readModern(const nlohmann::json& j) {
  ModernProfile out;
  std::map<std::string, SidedValue> data;
  auto read = json::Fields(j, "install profile")
                  .Optional("spec", out.FormatVersion)
                  .Optional("version", out.Version)
                  .Required("json", out.Json)
                  .Optional("minecraft", out.Minecraft)
                  .Optional("data", data)
                  .Optional("processors", out.Processors)
                  .Optional("libraries", out.Libraries)
                  .Done();
  if (!read) return Fail(read.error());
  // A missing "spec" leaves 0, which is accepted, as is 1; -1 and 2 are refused.
  if (out.FormatVersion < 0 || out.FormatVersion > kMaxFormatVersion)
    return Fail("install profile format version {} is not known to this launcher",
                out.FormatVersion);
  // An entry without a client value keeps its key, with an empty string.
  for (auto& [key, value] : data) out.Data[key] = std::move(value.Client);
  return out;
}

Result<LegacyProfile> readLegacy(const nlohmann::json& j) {
  LegacyProfile out;
  // The JSON is const here, so indexing needs keys that exist; the caller has checked both.
  auto read = json::Fields(j["install"], "install")
                  .Required("path", out.Path)
                  .Required("filePath", out.FilePath)
                  .Optional("minecraft", out.Minecraft)
                  .Done();
  if (!read) return Fail(read.error());
  if (!j["versionInfo"].is_object()) return Fail("versionInfo is not an object");
  out.VersionInfo = j["versionInfo"];
  return out;
}

}  // namespace

bool Processor::RunsOnClient() const {
  // A missing list means the client runs it, but an empty list names no side and skips it.
  return !Sides || std::find(Sides->begin(), Sides->end(), "client") != Sides->end();
}

Result<InstallProfile> ParseInstallProfile(std::string_view text) {
  auto parsed = json::Parse(text);
  if (!parsed)
    return Fail(Wrap(parsed.error(), "unable to read install profile: {}", parsed.error()));
  const auto& j = *parsed;
  if (!j.is_object()) return Fail("install profile is not an object");
  InstallProfile out;
  // Both keys are needed: a profile with only one of them is read as modern.
  if (j.contains("install") && j.contains("versionInfo")) {
    auto legacy = readLegacy(j);
    if (!legacy)
      return Fail(Wrap(legacy.error(), "unable to read install profile: {}", legacy.error()));
    out.legacy = std::move(*legacy);
  } else {
    auto modern = readModern(j);
    if (!modern)
      return Fail(Wrap(modern.error(), "unable to read install profile: {}", modern.error()));
    out.modern = std::move(*modern);
  }
  return out;
}

}  // namespace orvane::loader::forge
