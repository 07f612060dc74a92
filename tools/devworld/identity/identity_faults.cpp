/*
 * Maps fault names to small functions that each change one field of a Behaviour. Lookup and help
 * text walk the same table, so a new row is at once accepted and listed.
 */
#include "identity/identity_faults.hpp"

namespace orvane::devworld::identity {

namespace {

using B = Behaviour;

// The lambdas in the table capture nothing, so they convert to plain function pointers and the
// table can be constexpr.
struct Named {
  std::string_view name;
  void (*apply)(Behaviour&);
};

constexpr Named kFaults[] = {
    {"consent-denied", [](B& b) { b.consent = B::Consent::Deny; }},
    {"consent-wrong-state", [](B& b) { b.consent = B::Consent::WrongState; }},
    {"token-invalid-grant", [](B& b) { b.token = B::Token::InvalidGrant; }},
    {"refresh-invalid-grant", [](B& b) { b.refresh = B::Refresh::InvalidGrant; }},
    {"refresh-server-error", [](B& b) { b.refresh = B::Refresh::ServerError; }},
    {"user-auth-empty-xui", [](B& b) { b.userAuth = B::UserAuth::EmptyXui; }},
    {"user-auth-server-error", [](B& b) { b.userAuth = B::UserAuth::ServerError; }},
    {"xsts-no-xbox-account", [](B& b) { b.xsts = B::Xsts::NoXboxAccount; }},
    {"xsts-child-account", [](B& b) { b.xsts = B::Xsts::ChildAccount; }},
    {"xsts-other-xerr", [](B& b) { b.xsts = B::Xsts::OtherXErr; }},
    {"xsts-not-json", [](B& b) { b.xsts = B::Xsts::NotJSON; }},
    {"xsts-server-error", [](B& b) { b.xsts = B::Xsts::ServerError; }},
    {"xbox-login-server-error", [](B& b) { b.xboxLogin = B::XboxLogin::ServerError; }},
    {"profile-missing", [](B& b) { b.profile = B::Profile::NoProfile; }},
    {"profile-not-json", [](B& b) { b.profile = B::Profile::NotJSON; }},
};

}  // namespace

// Names must match exactly. Other fields keep their values, so faults of different steps can be
// combined; of two for the same step the later wins: "xsts-not-json" and then "xsts-server-error"
// leaves ServerError. An unknown name changes nothing and returns the list of known ones.
Result<> ApplyIdentityFault(Behaviour& behaviour, std::string_view name) {
  for (const Named& fault : kFaults) {
    if (fault.name != name) continue;
    fault.apply(behaviour);
    return {};
  }
  return Fail("no identity fault named \"{}\" (known: {})", name, IdentityFaultNames());
}

std::string IdentityFaultNames() {
  std::string out;
  for (const Named& fault : kFaults) {
    if (!out.empty()) out += ", ";
    out += fault.name;
  }
  return out;
}

}  // namespace orvane::devworld::identity
