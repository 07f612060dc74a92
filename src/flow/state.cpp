#include "flow/state.hpp"

#include "flow/transitions.hpp"
#include "util/log.hpp"
#include "util/mask.hpp"

namespace orvane::flow {

namespace {
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// A failed save is only logged, so it cannot hold up the change of state.
void saveSession(const std::shared_ptr<auth::Session>& session) {
  if (!session) return;
  if (auto saved = session->Save(); !saved) log::Error("{}", saved.error());
}

nlohmann::json optionalText(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

nlohmann::json popupJSON(const std::optional<Popup>& popup) {
  return popup ? nlohmann::json(PopupName(*popup)) : nlohmann::json(nullptr);
}

nlohmann::json bootstrapJSON(const StateBootstrap& s) {
  nlohmann::json j = {{"component", s.Component},
                      {"session", s.Session ? s.Session->ToPageJSON() : nlohmann::json(nullptr)},
                      {"env", s.Env},
                      {"popup", popupJSON(s.Popup)}};
  if (s.Problem) j["problem"] = *s.Problem;
  return j;
}
}  // namespace

std::optional<State> Apply(const State& state, const Context& ctx, const Signal& signal,
                           SignalChannel& signals, Services& services) {
  const Transition* transition = FindTransition(state.index(), signal.index());
  if (transition == nullptr) {
    log::Error("no transition of {} for {}", StateName(state), SignalName(signal));
    return std::nullopt;
  }
  Step step{ctx, signals, services};
  return transition->apply(state, signal, step);
}

void Startup(const State& state) {
  if (std::holds_alternative<StateBootstrap>(state)) log::Warning("BOOTSTRAP STARTUP");
}

void Dispose(const State& state) {
  // Leaving the signed-out state saves nothing.
  std::visit(Overloaded{
                 [](const StateBootstrap& s) {
                   log::Warning("BOOTSTRAP DISPOSE");
                   saveSession(s.Session);
                 },
                 [](const StateLoggedOut&) {},
                 [](const StateLoggedIn& s) { saveSession(s.Base.Session); },
             },
             state);
}

std::string StateName(std::size_t index) {
  static constexpr const char* names[] = {"StateBootstrap", "StateLoggedOut", "StateLoggedIn"};
  static_assert(std::size(names) == std::variant_size_v<State>);
  return names[index];
}

std::string StateName(const State& state) {
  return StateName(state.index());
}

nlohmann::json ToPageJSON(const State& state) {
  return std::visit(Overloaded{
                        [&](const StateBootstrap& s) { return bootstrapJSON(s); },
                        [&](const StateLoggedOut& s) {
                          auto j = bootstrapJSON(s.Base);
                          j["login_redirect"] = optionalText(s.LoginRedirect);
                          return j;
                        },
                        [&](const StateLoggedIn& s) {
                          nlohmann::json status = {
                              {"online", s.Status.Online},
                              {"players", s.Status.Players ? nlohmann::json(*s.Status.Players)
                                                           : nlohmann::json(nullptr)}};
                          nlohmann::json j{{"component", s.Component},
                                           {"state", bootstrapJSON(s.Base)},
                                           {"server", s.Server},
                                           {"popup", popupJSON(s.Popup)},
                                           {"server_status", status}};
                          if (s.ListError) j["list_error"] = *s.ListError;
                          if (s.SignInOffline) j["signin_offline"] = true;
                          if (s.StartFailed) j["start_failed"] = *s.StartFailed;
                          if (s.GameEnded) {
                            j["game_exit"] = {{"status", s.GameEnded->Status},
                                              {"repair_java", s.GameEnded->RuntimeSuspect}};
                          }
                          return j;
                        },
                    },
                    state);
}

namespace {
// The page's JSON with the sign-in address's one-time values masked too:
// whoever reads the log must not be able to finish a sign-in in progress.
nlohmann::json logJSON(const State& state) {
  auto j = ToPageJSON(state);
  // The address is null when no sign-in is in progress and absent for the other states; both cases
  // are passed over.
  if (auto it = j.find("login_redirect"); it != j.end() && it->is_string())
    *it = MaskQueryValues(it->get<std::string>(), {"state", "code_challenge"});
  return j;
}
}  // namespace

std::string DescribeChange(const State& from, const State& to) {
  const auto before = logJSON(from);
  const auto after = logJSON(to);
  // Another kind of state has another layout, so the new one is logged whole instead of as a diff.
  if (from.index() != to.index()) return after.dump();
  nlohmann::json changes = nlohmann::json::array();
  // Each entry has a path and the old and new values where they exist. A popup going from null to
  // "signin_expired" shows both; a list_error that goes away shows only its old value. Equal
  // states, as after a repeated Ready, give "[]".
  for (const auto& op : nlohmann::json::diff(before, after)) {
    nlohmann::json change = {{"path", op["path"]}};
    const nlohmann::json::json_pointer pointer(op["path"].get<std::string>());
    if (before.contains(pointer)) change["old"] = before[pointer];
    if (op.contains("value")) change["new"] = op["value"];
    changes.push_back(change);
  }
  return changes.dump();
}

}  // namespace orvane::flow
