// Clearing away what killed runs left: part files (and their validators) of
// files no longer wanted, and the temporaries of files being replaced as a
// whole. Parts of wanted files stay, since a fetch resumes from them.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

namespace orvane::net {

// Removes, anywhere under `folders` (links are neither followed nor removed),
// every regular part file and validator last written before `before` whose
// final file is not in `wanted` (paths in lexically normal form), and every
// replacement temporary last written before `before`. Returns how many were
// removed; files that cannot be removed are logged and left.
std::size_t SweepLeftovers(const std::vector<std::string>& folders,
                           const std::unordered_set<std::string>& wanted,
                           std::filesystem::file_time_type before);

}  // namespace orvane::net
