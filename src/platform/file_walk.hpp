// Walking a folder tree by name alone: no path object and no stat per entry,
// so looking for a few files among many thousands stays cheap.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orvane::platform {

// Calls `visit` with the path of every entry under `root` that is not a
// folder (sub-folders included, links to folders never followed) and whose
// name `wanted` accepts. Folders that cannot be read are skipped.
void ForEachFileNamed(const std::string& root,
                      const std::function<bool(std::string_view name)>& wanted,
                      const std::function<void(const std::string& path)>& visit);

}  // namespace orvane::platform
