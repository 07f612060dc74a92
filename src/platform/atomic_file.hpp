// Reading and replacing a file as a whole. A replacement goes into a new file
// in the same folder, created with the final permissions from the first byte,
// then renamed over the target. An interrupted write leaves the previous file
// intact.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/beneath.hpp"
#include "util/error.hpp"

namespace orvane::platform {

// Payload of a failed replacement: whether the new file could not be created
// or its content could not be written and moved into place.
enum class AtomicWriteStage { Create, Write };

// Whether the new content reaches the disk before it replaces the old: a file
// that checks itself (and is only a cache) can skip the wait.
enum class Durability { Synced, Unsynced };

// The whole content of `file`; nothing when it cannot be opened.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

// Whether `fileName` names a temporary of ReplaceFileAtomically: a process
// killed while replacing a file leaves one beside it.
bool IsReplacementTemporary(std::string_view fileName);

// `mode`: the POSIX permission bits of the new file, exactly. Neither the
// temporary nor the rename follows a link below the target's root.
Result<> ReplaceFileAtomically(const PathBeneath& target, std::string_view content,
                               unsigned mode = 0600, Durability durability = Durability::Synced);

}  // namespace orvane::platform
