/*
 * Tries numbered names in turn and lets the rename itself report a taken one. Testing first and
 * renaming afterwards would leave a moment in which another process could create the file.
 */
#include "platform/move_aside.hpp"

#include <string>

#include "platform/file_system.hpp"
#include "platform/text_encoding.hpp"

namespace orvane::platform {

namespace {
// Enough for any number of damaged files a player would keep.
constexpr int kMaxCandidates = 1000;
}  // namespace

Result<std::filesystem::path> MoveAside(const std::filesystem::path& file,
                                        std::string_view suffix) {
  const std::string base = file.string() + std::string(suffix);
  for (int n = 0; n < kMaxCandidates; ++n) {
    // For "a.json" and ".bad" these are "a.json.bad", "a.json.bad.1" and so on to
    // "a.json.bad.999".
    const auto candidate = PathFromUtf8(n == 0 ? base : base + "." + std::to_string(n));
    auto moved = RenameNoReplace(file, candidate);
    if (moved) return candidate;
    // Only a taken name is a reason to try the next.
    if (!moved.error().Is<AlreadyExists>()) {
      const auto* system = moved.error().Find<SystemCode>();
      return Fail(Wrap(moved.error(), "unable to move {} aside: {}", file.string(),
                       system != nullptr ? system->code.message() : moved.error().Message()));
    }
  }
  return Fail("unable to move {} aside: {} earlier copies are in the way", file.string(),
              kMaxCandidates);
}

}  // namespace orvane::platform
