// Links of a component manifest, judged before anything is written: where each
// one leads once the manifest's other links are followed, and whether any
// entry would be written through one.
#pragma once

#include "game/runtime/manifest.hpp"
#include "util/error.hpp"

namespace orvane::runtime {

// Refuses `manifest` when a link's target is not a relative "/"-separated
// path, when, followed through the manifest's links, it leaves the runtime's
// folder or names the folder itself, when links loop, or when an entry lies
// beneath a link (making it would follow the link).
Result<> CheckManifestLinks(const ComponentManifest& manifest);

}  // namespace orvane::runtime
