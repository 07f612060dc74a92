#include "flow/signals.hpp"

#include <fmt/format.h>

namespace orvane::flow {

namespace {
// Joins several lambdas into one visitor by pulling in each one's call operator.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// A missing list and an empty one both print as "[]"; the names "a" and "b" print as "[a b]".
std::string list(const std::optional<std::vector<std::string>>& items) {
  return items ? fmt::format("[{}]", fmt::join(*items, " ")) : "[]";
}
}  // namespace

std::string SignalName(std::size_t index) {
  static constexpr const char* names[] = {"Ready",
                                          "Login",
                                          "CancelLogin",
                                          "OpenLoginPage",
                                          "LoginEnded",
                                          "SignOut",
                                          "SignInExpired",
                                          "SignInRenewed",
                                          "RunGame",
                                          "StopGame",
                                          "SuccessfullyUpdated",
                                          "ServerStatus",
                                          "OpenServerSelector",
                                          "CloseServerSelector",
                                          "SelectServer",
                                          "VerifyAllFiles",
                                          "OpenServerSelectorReady",
                                          "ValidatingModpack",
                                          "DownloadingComplete",
                                          "Progress",
                                          "error",
                                          "ModpackListFailed",
                                          "GameExit",
                                          "GameNotStarted",
                                          "PlayInstalled"};
  static_assert(std::size(names) == std::variant_size_v<Signal>);
  return names[index];
}

std::string SignalName(const Signal& signal) {
  return SignalName(signal.index());
}

std::string DescribeSignal(const Signal& signal) {
  return std::visit(
      Overloaded{
          [](const Ready& s) {
            return fmt::format(
                "{{Env:{{BuildType:{} Platform:{} Arch:{}}} Session:{} Continue:{}}}",
                s.Env.buildType, s.Env.platform, s.Env.arch,
                s.Session ? fmt::format("{}", fmt::ptr(s.Session.get())) : "<nil>", s.Continue);
          },
          [](const ServerStatus& s) {
            return fmt::format("{{Online:{} Players:{}}}", s.Online, list(s.Players));
          },
          // Not the address: it carries the attempt's one-time values.
          [](const LoginEnded& s) {
            static constexpr const char* ends[] = {"SignedIn", "Denied", "Failed", "Expired",
                                                   "Stopped"};
            return fmt::format("{{End:{}}}", ends[static_cast<int>(s.Outcome.End)]);
          },
          [](const SelectServer& s) { return fmt::format("{{Id:{}}}", s.Id); },
          [](const OpenServerSelectorReady& s) {
            std::vector<std::string> ids;
            for (const auto& m : s.ModPackList) ids.push_back(m.Id);
            if (!s.OfflineFetchedAt)
              return fmt::format("{{ModPackList:[{}]}}", fmt::join(ids, " "));
            return fmt::format("{{ModPackList:[{}] OfflineFetchedAt:{}}}", fmt::join(ids, " "),
                               *s.OfflineFetchedAt);
          },
          [](const Progress& s) {
            return fmt::format("{{DownloadedBytes:{} TotalBytes:{}}}", s.DownloadedBytes,
                               s.TotalBytes);
          },
          [](const Error& e) { return e.Message(); },
          [](const ModpackListFailed& s) { return fmt::format("{{Code:{}}}", s.Problem.Code); },
          [](const GameNotStarted& s) { return fmt::format("{{Code:{}}}", s.Problem.Code); },
          [](const game::GameExit& s) {
            return fmt::format("{{Status:{} RuntimeSuspect:{}}}", s.Status, s.RuntimeSuspect);
          },
          [](const auto&) { return std::string("{}"); },
      },
      signal);
}

}  // namespace orvane::flow
