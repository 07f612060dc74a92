/*
 * Drives the flow in one loop: receive a signal, let the current state answer with its successor,
 * then log and publish it, until a receive or a send fails.
 */
#include "flow/engine.hpp"

#include "util/log.hpp"

namespace orvane::flow {

void Run(const Context& ctx, State initial, StateChannel& states, SignalChannel& signals,
         Services& services) {
  State current = std::move(initial);
  Startup(current);
  const auto stop = ctx.StopToken();
  while (true) {
    auto signal = signals.Recv(stop);
    if (!signal) break;
    log::Debug("[SIGNAL] {}, {}", SignalName(*signal), DescribeSignal(*signal));
    auto next = Apply(current, ctx, *signal, signals, services);
    if (!next) continue;
    // Ready publishes even an unchanged state.
    const bool republish = std::holds_alternative<Ready>(*signal);
    if (!republish && *next == current) continue;
    if (next->index() != current.index()) {
      Dispose(current);
      Startup(*next);
    }
    log::Debug("[STATE] {}, {}", StateName(*next), DescribeChange(current, *next));
    current = std::move(*next);
    // The new state is already current here, so Dispose below still gets it when sending fails.
    if (!states.Send(current, stop)) break;
  }
  Dispose(current);
}

}  // namespace orvane::flow
