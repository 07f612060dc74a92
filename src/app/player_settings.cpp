#include "app/player_settings.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/atomic_file.hpp"
#include "util/log.hpp"

namespace orvane::app {

namespace {

constexpr std::array kLanguages = {"", "en", "ru", "ua"};
// Window sizes the game can sensibly open with.
constexpr int kMinWindowSide = 320, kMaxWindowSide = 16384;

// The most the game may be given on a machine with `machineMemoryMB`.
std::int64_t maxMemoryMB(std::int64_t machineMemoryMB) {
  return std::max<std::int64_t>(machineMemoryMB, kMinMemoryMB);
}

// A missing or null key keeps `out` as it is.
template <typename T>
Result<> readKey(const nlohmann::json& object, const char* key, T& out) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  if constexpr (std::is_same_v<T, bool>) {
    if (!it->is_boolean()) return Fail("{}: expected a boolean, got {}", key, it->type_name());
  } else if constexpr (std::is_same_v<T, int>) {
    if (!it->is_number_integer() || *it < std::numeric_limits<int>::min() ||
        *it > std::numeric_limits<int>::max())
      return Fail("{}: expected a whole number, got {}", key, it->dump());
  } else {
    if (!it->is_string()) return Fail("{}: expected a string, got {}", key, it->type_name());
  }
  out = it->template get<T>();
  return {};
}

}  // namespace

void PlayerSettings::ApplyTo(game::GameSettings& game,
                             std::optional<std::int64_t> machineMemoryMB) const {
  game.memoryMB = memoryMB;
  const auto most = machineMemoryMB ? maxMemoryMB(*machineMemoryMB) : memoryMB;
  if (memoryMB > most) {
    log::Info("the game gets {} MB, this computer's memory, instead of the {} MB chosen", most,
              memoryMB);
    game.memoryMB = static_cast<int>(most);
  }
  game.windowSize = windowSize;
  game.joinServer = joinServer;
}

nlohmann::json ToJSON(const PlayerSettings& settings) {
  return {
      {"language", settings.language},
      {"memoryMB", settings.memoryMB},
      {"windowWidth", settings.windowSize ? settings.windowSize->Width : 0},
      {"windowHeight", settings.windowSize ? settings.windowSize->Height : 0},
      {"joinServer", settings.joinServer},
      {"lastModpack", settings.lastModpack},
  };
}

Result<PlayerSettings> SettingsFromJSON(const nlohmann::json& value,
                                        std::optional<std::int64_t> machineMemoryMB) {
  if (!value.is_object()) return Fail("settings: expected an object, got {}", value.type_name());
  PlayerSettings out;
  int width = 0, height = 0;
  for (auto read :
       {readKey(value, "language", out.language), readKey(value, "memoryMB", out.memoryMB),
        readKey(value, "windowWidth", width), readKey(value, "windowHeight", height),
        readKey(value, "joinServer", out.joinServer),
        readKey(value, "lastModpack", out.lastModpack)}) {
    if (!read) return Fail(read.error());
  }
  if (std::find(kLanguages.begin(), kLanguages.end(), out.language) == kLanguages.end())
    return Fail("language: {:?} is not one of en, ru, ua", out.language);
  if (out.memoryMB < kMinMemoryMB)
    return Fail("memoryMB: {} MB is less than the {} MB the game needs", out.memoryMB,
                kMinMemoryMB);
  if (machineMemoryMB && out.memoryMB > maxMemoryMB(*machineMemoryMB))
    return Fail("memoryMB: {} MB is more than this computer's {} MB", out.memoryMB,
                *machineMemoryMB);
  if (width != 0 || height != 0) {
    const auto fits = [](int side) { return side >= kMinWindowSide && side <= kMaxWindowSide; };
    if (!fits(width) || !fits(height))
      return Fail("window size: {}x{} is outside {}..{}", width, height, kMinWindowSide,
                  kMaxWindowSide);
    out.windowSize = game::WindowSize{width, height};
  }
  return out;
}

SettingsFile::SettingsFile(std::filesystem::path path, std::optional<std::int64_t> machineMemoryMB)
    : path_(std::move(path)), machineMemoryMB_(machineMemoryMB) {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  const auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
  if (parsed.is_discarded()) {
    log::Warning("settings file {} is damaged (not JSON); using the defaults", path_.string());
    return;
  }
  // The file may come from a machine with more memory: bounds apply to new choices alone.
  auto read = SettingsFromJSON(parsed, std::nullopt);
  if (!read) {
    log::Warning("settings file {} is damaged ({}); using the defaults", path_.string(),
                 read.error());
    return;
  }
  current_ = std::move(*read);
}

PlayerSettings SettingsFile::Get() const {
  std::lock_guard lock(mu_);
  return current_;
}

Result<PlayerSettings> SettingsFile::Replace(const nlohmann::json& value) {
  auto read = SettingsFromJSON(value, machineMemoryMB_);
  if (!read) return Fail(read.error());
  std::lock_guard lock(mu_);
  read->lastModpack = current_.lastModpack;
  if (auto stored = store(*read); !stored) return Fail(stored.error());
  return *read;
}

Result<> SettingsFile::RememberModpack(const std::string& id) {
  std::lock_guard lock(mu_);
  if (current_.lastModpack == id) return {};
  PlayerSettings next = current_;
  next.lastModpack = id;
  return store(std::move(next));
}

Result<> SettingsFile::store(PlayerSettings settings) {
  if (auto written = platform::ReplaceFileAtomically(path_, ToJSON(settings).dump(2) + "\n");
      !written)
    return Fail(Wrap(written.error(), "can't save settings: {}", written.error()));
  current_ = std::move(settings);
  return {};
}

}  // namespace orvane::app
