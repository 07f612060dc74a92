// The flow as a table: for every state and every signal, the handler that
// gives the next state (flow/handlers.hpp), or the mark that the state
// ignores the signal and stays as it is.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "flow/handlers.hpp"

namespace orvane::flow {

struct Transition {
  std::size_t state;    // index in State
  std::size_t signal;   // index in Signal
  const char* handler;  // its name; nullptr when the state ignores the signal
  std::optional<State> (*apply)(const State&, const Signal&, Step&);
};

// Every entry, as the table is written.
std::span<const Transition> Transitions();
// The entry for the pair, or nullptr when the table has none.
const Transition* FindTransition(std::size_t state, std::size_t signal);
// The table as docs/ARCHITECTURE.md shows it: a row per signal, a column per
// state, each cell the handler's name or "·" for an ignored signal.
std::string TransitionTableMarkdown();

}  // namespace orvane::flow
