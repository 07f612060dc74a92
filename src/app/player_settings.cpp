/*
 * Checks, applies and stores the player's settings. SettingsFile holds the current set in memory
 * behind a mutex and on disk as JSON; its constructor loads the set, and Replace and
 * RememberModpack change it through store. SettingsFromJSON validates both the file and new
 * choices, while ApplyTo copies the set into the game's settings.
 */
#include "app/player_settings.hpp"

#include <algorithm>
#include <array>

#include "platform/atomic_file.hpp"
#include "util/json_read.hpp"
#include "util/log.hpp"

namespace orvane::app {

namespace {

constexpr std::array kLanguages = {"", "en", "ru", "ua"};
// Window sizes the game can sensibly open with.
constexpr int kMinWindowSide = 320, kMaxWindowSide = 16384;

// The most the game may be given on a machine with `machineMemoryMB`.
std::int64_t maxMemoryMB(std::int64_t machineMemoryMB) {
  // Never below kMinMemoryMB, so a smaller machine still has one value that SettingsFromJSON
  // accepts.
  return std::max<std::int64_t>(machineMemoryMB, kMinMemoryMB);
}

}  // namespace

void PlayerSettings::ApplyTo(game::GameSettings& game,
                             std::optional<std::int64_t> machineMemoryMB) const {
  game.memoryMB = memoryMB;
  // An unknown machine size sets no limit. With 8192 chosen and a limit of 4096, the game gets
  // 4096, and the player's own choice stays at 8192.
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
  // No window size is written as 0 by 0, which SettingsFromJSON reads back as none.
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
  PlayerSettings out;
  int width = 0, height = 0;
  // A missing or null key keeps the default.
  if (auto read = json::Fields(value, "settings")
                      .Optional("language", out.language)
                      .Optional("memoryMB", out.memoryMB)
                      .Optional("windowWidth", width)
                      .Optional("windowHeight", height)
                      .Optional("joinServer", out.joinServer)
                      .Optional("lastModpack", out.lastModpack)
                      .Done();
      !read)
    return Fail(read.error());
  if (std::find(kLanguages.begin(), kLanguages.end(), out.language) == kLanguages.end())
    return Fail("language: {:?} is not one of en, ru, ua", out.language);
  if (out.memoryMB < kMinMemoryMB)
    return Fail("memoryMB: {} MB is less than the {} MB the game needs", out.memoryMB,
                kMinMemoryMB);
  if (machineMemoryMB && out.memoryMB > maxMemoryMB(*machineMemoryMB))
    return Fail("memoryMB: {} MB is more than this computer's {} MB", out.memoryMB,
                *machineMemoryMB);
  // Both sides at 0 mean that no size was chosen. One zero alone does not: 1280x0 is checked and
  // fails.
  if (width != 0 || height != 0) {
    const auto fits = [](int side) { return side >= kMinWindowSide && side <= kMaxWindowSide; };
    if (!fits(width) || !fits(height))
      return Fail("window size: {}x{} is outside {}..{}", width, height, kMinWindowSide,
                  kMaxWindowSide);
    out.windowSize = game::WindowSize{width, height};
  }
  return out;
}

// A missing or damaged file leaves the defaults in current_ and does not stop the program. The
// file itself is not touched until the next store.
SettingsFile::SettingsFile(std::filesystem::path path, std::optional<std::int64_t> machineMemoryMB)
    : path_(std::move(path)), machineMemoryMB_(machineMemoryMB) {
  const auto text = platform::ReadWholeFile(path_);
  if (!text) return;
  const auto parsed = json::Parse(*text);
  if (!parsed) {
    log::Warning("settings file {} is damaged ({}); using the defaults", path_.string(),
                 parsed.error());
    return;
  }
  // The file may come from a machine with more memory: bounds apply to new choices alone.
  auto read = SettingsFromJSON(*parsed, std::nullopt);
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
  // Held from the reading of lastModpack until the store, so a RememberModpack on another thread
  // cannot slip in between and be undone.
  std::lock_guard lock(mu_);
  // The lastModpack in the given value is discarded; after loading, only RememberModpack changes
  // it.
  read->lastModpack = current_.lastModpack;
  if (auto stored = store(*read); !stored) return Fail(stored.error());
  return *read;
}

Result<> SettingsFile::RememberModpack(const std::string& id) {
  std::lock_guard lock(mu_);
  // Selecting the same modpack again costs no write.
  if (current_.lastModpack == id) return {};
  PlayerSettings next = current_;
  next.lastModpack = id;
  return store(std::move(next));
}

// Callers must hold mu_. The file is written first, so a failed write leaves current_ as it was
// and memory does not run ahead of the disk.
Result<> SettingsFile::store(PlayerSettings settings) {
  if (auto written = platform::ReplaceFileAtomically(path_, ToJSON(settings).dump(2) + "\n");
      !written)
    return Fail(Wrap(written.error(), "can't save settings: {}", written.error()));
  current_ = std::move(settings);
  return {};
}

}  // namespace orvane::app
