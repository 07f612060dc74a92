/*
 * Builds the table that joins each state and signal to a handler, and answers lookups in it. Types
 * become numbers through their position in the State and Signal variants, so an entry can be found
 * from the two index values at run time and its apply function then unpacks the variants for the
 * typed handler. The table is built once, on first use, and both the lookup and the Markdown text
 * read that one copy. An ignored pair has an entry of its own, which keeps it distinct from a pair
 * nobody listed.
 */
#include "flow/transitions.hpp"

#include <fmt/format.h>

#include <array>
#include <type_traits>
#include <variant>
#include <vector>

namespace orvane::flow {

namespace {
// Position of T among the variant's types, matching what index() returns for it. In a variant of
// three types the last gives 2, and a type that is not there gives 3, which no alternative has.
// The pointer parameter only lets the types be deduced; it is never read.
template <class T, class... Ts>
constexpr std::size_t indexIn(const std::variant<Ts...>*) {
  constexpr std::array same = {std::is_same_v<T, Ts>...};
  for (std::size_t i = 0; i < same.size(); ++i) {
    if (same[i]) return i;
  }
  return same.size();
}
template <class T>
constexpr std::size_t kState = indexIn<T>(static_cast<const State*>(nullptr));
template <class T>
constexpr std::size_t kSignal = indexIn<T>(static_cast<const Signal*>(nullptr));

// The handler is a template argument, so the lambda captures nothing and converts to the plain
// function pointer in Transition. Its full type also picks the right overload, which ShowUpdated
// needs because it exists for all three states.
template <class S, class Sig, std::optional<State> (*Handler)(const S&, const Sig&, Step&)>
Transition on(const char* name) {
  // std::get throws std::bad_variant_access on another alternative, so apply must be called only
  // with the state and signal its entry was found for.
  return {kState<S>, kSignal<Sig>, name, [](const State& state, const Signal& signal, Step& step) {
            return Handler(std::get<S>(state), std::get<Sig>(signal), step);
          }};
}

// The state stays as it is; the engine still republishes it on a Ready.
template <class S, class... Sigs>
void ignore(std::vector<Transition>& table) {
  (table.push_back(
       {kState<S>, kSignal<Sigs>, nullptr,
        [](const State& state, const Signal&, Step&) -> std::optional<State> { return state; }}),
   ...);
}

// Each entry names its handler as it is written.
#define ON(S, Sig, Handler) on<S, Sig, Handler>(#Handler)

// Each state covers the same 25 signals, handled plus ignored: 2 and 23 for bootstrap, 6 and 19
// for logged out, 20 and 5 for logged in. A new signal needs an entry under each state, since
// nothing here checks that the table is complete.
std::vector<Transition> buildTable() {
  std::vector<Transition> t = {
      // StateBootstrap
      ON(StateBootstrap, Ready, StartFromSession),
      ON(StateBootstrap, SuccessfullyUpdated, ShowUpdated),
      // StateLoggedOut
      ON(StateLoggedOut, Ready, TakeSession),
      ON(StateLoggedOut, Login, StartSignIn),
      ON(StateLoggedOut, CancelLogin, CancelSignIn),
      ON(StateLoggedOut, OpenLoginPage, OpenSignInPage),
      ON(StateLoggedOut, LoginEnded, EndSignIn),
      ON(StateLoggedOut, SuccessfullyUpdated, ShowUpdated),
      // StateLoggedIn
      ON(StateLoggedIn, SignOut, EndSession),
      ON(StateLoggedIn, SignInExpired, AskToSignInAgain),
      ON(StateLoggedIn, SignInRenewed, EndSignInOffline),
      ON(StateLoggedIn, RunGame, Play),
      ON(StateLoggedIn, StopGame, EndGame),
      ON(StateLoggedIn, SuccessfullyUpdated, ShowUpdated),
      ON(StateLoggedIn, ServerStatus, TakeServerStatus),
      ON(StateLoggedIn, OpenServerSelector, OpenSelector),
      ON(StateLoggedIn, CloseServerSelector, CloseSelector),
      ON(StateLoggedIn, SelectServer, Select),
      ON(StateLoggedIn, VerifyAllFiles, VerifyEveryFile),
      ON(StateLoggedIn, OpenServerSelectorReady, TakeList),
      ON(StateLoggedIn, ValidatingModpack, MarkValidating),
      ON(StateLoggedIn, DownloadingComplete, MarkReady),
      ON(StateLoggedIn, Progress, MarkProgress),
      ON(StateLoggedIn, Error, MarkFailed),
      ON(StateLoggedIn, ModpackListFailed, ShowListError),
      ON(StateLoggedIn, game::GameExit, ShowGameExit),
      ON(StateLoggedIn, GameNotStarted, ShowStartFailed),
      ON(StateLoggedIn, PlayInstalled, PlayInstalledFiles),
  };
  // These come after the handled entries, and the lookup takes the first match, so a pair listed
  // in both places would run its handler.
  ignore<StateBootstrap, Login, CancelLogin, OpenLoginPage, LoginEnded, SignOut, SignInExpired,
         SignInRenewed, RunGame, StopGame, ServerStatus, OpenServerSelector, CloseServerSelector,
         SelectServer, VerifyAllFiles, OpenServerSelectorReady, ValidatingModpack,
         DownloadingComplete, Progress, Error, ModpackListFailed, game::GameExit, GameNotStarted,
         PlayInstalled>(t);
  ignore<StateLoggedOut, SignOut, SignInExpired, SignInRenewed, RunGame, StopGame, ServerStatus,
         OpenServerSelector, CloseServerSelector, SelectServer, VerifyAllFiles,
         OpenServerSelectorReady, ValidatingModpack, DownloadingComplete, Progress, Error,
         ModpackListFailed, game::GameExit, GameNotStarted, PlayInstalled>(t);
  // A Ready is republished by the engine: a reloaded page gets its screen.
  ignore<StateLoggedIn, Ready, Login, CancelLogin, OpenLoginPage, LoginEnded>(t);
  return t;
}
#undef ON

const std::vector<Transition>& table() {
  // Initialised once even when several threads arrive together, and not changed afterwards, so the
  // span and the entry pointers handed out stay valid.
  static const std::vector<Transition> built = buildTable();
  return built;
}
}  // namespace

std::span<const Transition> Transitions() {
  return table();
}

const Transition* FindTransition(std::size_t state, std::size_t signal) {
  for (const auto& t : table()) {
    if (t.state == state && t.signal == signal) return &t;
  }
  // Not the same as an ignored signal, whose entry is found and has a null handler name.
  return nullptr;
}

std::string TransitionTableMarkdown() {
  constexpr std::size_t states = std::variant_size_v<State>;
  std::string out = "| Signal |";
  for (std::size_t s = 0; s < states; ++s) out += fmt::format(" {} |", StateName(s));
  // The rule needs one cell for the signal column and one per state; with three states it reads
  // |---|---|---|---|.
  out += "\n|---|";
  for (std::size_t s = 0; s < states; ++s) out += "---|";
  out += "\n";
  for (std::size_t signal = 0; signal < std::variant_size_v<Signal>; ++signal) {
    out += fmt::format("| {} |", SignalName(signal));
    for (std::size_t s = 0; s < states; ++s) {
      const Transition* t = FindTransition(s, signal);
      // Three cases: no entry gives "(none)", which makes a gap in the table visible; a named
      // handler gives its name; an ignored signal gives the dot.
      out += fmt::format(" {} |", t == nullptr ? "(none)" : t->handler ? t->handler : "·");
    }
    out += "\n";
  }
  return out;
}

}  // namespace orvane::flow
