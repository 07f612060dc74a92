// The flow engine: takes one signal at a time, asks the current state for the
// next one and publishes every change to the page.
#pragma once

#include "flow/services.hpp"
#include "flow/signals.hpp"
#include "flow/state.hpp"
#include "util/channel.hpp"
#include "util/context.hpp"

namespace orvane::flow {

using StateChannel = Channel<State>;

// Runs until `ctx` ends. Publishing waits until a reader takes the state.
void Run(const Context& ctx, State initial, StateChannel& states, SignalChannel& signals,
         Services& services);

}  // namespace orvane::flow
