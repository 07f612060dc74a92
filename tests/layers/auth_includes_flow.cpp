// Compiled as part of the auth layer: the flow sits above it, so this include
// must not be found.
#include "flow/engine.hpp"
