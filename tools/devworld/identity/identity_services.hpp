// The demo world's identity side: the identity platform (consent page and
// token endpoint with PKCE), Xbox Live user authentication, XSTS and the game
// services (Xbox login, profile), each on its own 127.0.0.1 port. Every
// request is checked field by field, and each can be told to fail the way
// the real services do. Microsoft and game tokens stop being accepted when
// their lifetime ends; a refresh token is good for one renewal.
#pragma once

#include <httplib.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/demo_world.hpp"
#include "auth/settings.hpp"
#include "util/error.hpp"

namespace orvane::devworld::identity {

struct IdentityConfig {
  std::string ClientID = demo::kClientID;
  std::string SiteName = demo::kSiteName;
  std::string XboxLiveRelyingParty = demo::kXboxLiveRelyingParty;
  std::string GameServicesRelyingParty = demo::kGameServicesRelyingParty;
  std::string PlayerID = "7d3b1f0e9c2a4e6b8f1d2c3b4a5e6f70";
  std::string PlayerName = "DemoPlayer";
  // Another account, chosen on the consent page, for switching accounts.
  std::string SecondPlayerID = "2c9e4a7b1d3f4e5a8b6c7d8e9f0a1b2c";
  std::string SecondPlayerName = "DemoPlayerTwo";
  std::chrono::seconds TokenLifetime{3600};       // "expires_in" of Microsoft tokens
  std::chrono::seconds GameTokenLifetime{86400};  // "expires_in" of game tokens
  int IdentityPort = 0;                           // 0: a free port chosen by the system
  int UserAuthPort = 0;
  int XstsPort = 0;
  int GameServicesPort = 0;
};

// What the services do, changeable while they run.
struct Behaviour {
  // A submitted consent form: as the button said, always refused, or
  // redirected with a state value other than the one given.
  enum class Consent { AsSubmitted, Deny, WrongState } consent = Consent::AsSubmitted;
  enum class Token { Issue, InvalidGrant } token = Token::Issue;
  // The refresh-token grant: served, refused as for a revoked token, or
  // failing with a 503 as an unavailable platform does.
  enum class Refresh { Issue, InvalidGrant, ServerError } refresh = Refresh::Issue;
  enum class UserAuth { Issue, EmptyXui, ServerError } userAuth = UserAuth::Issue;
  enum class Xsts {
    Issue,
    NoXboxAccount,  // 401, XErr 2148916233
    ChildAccount,   // 401, XErr 2148916238
    OtherXErr,      // 401, XErr of another kind
    NotJSON,        // 401 with a page that is not JSON
    ServerError,    // 500
  } xsts = Xsts::Issue;
  enum class XboxLogin { Issue, ServerError } xboxLogin = XboxLogin::Issue;
  enum class Profile { Found, NoProfile, NotJSON } profile = Profile::Found;
};

// One request a service received.
struct Received {
  std::string service;  // "identity", "user", "xsts", "game"
  std::string method;
  std::string path;
  std::string contentType;
  std::string body;
};

class IdentityServices {
 public:
  explicit IdentityServices(IdentityConfig config = {});
  ~IdentityServices();
  IdentityServices(const IdentityServices&) = delete;
  IdentityServices& operator=(const IdentityServices&) = delete;

  // Binds the four ports on 127.0.0.1 and serves until Stop or destruction.
  Result<> Start();
  void Stop();

  // The launcher's settings for this world.
  auth::Settings LauncherSettings() const;
  const IdentityConfig& Config() const { return config_; }
  std::string IdentityBase() const;
  std::string UserAuthBase() const;
  std::string XstsBase() const;
  std::string GameServicesBase() const;

  void SetBehaviour(const Behaviour& behaviour);

  // A Microsoft access token of the first player as the token endpoint would
  // issue it, for tests of the Xbox chain that skip the consent page.
  std::string IssueMicrosoftToken();
  // A refresh token of the first player, good for one refresh grant.
  std::string IssueRefreshToken();

  // Makes profile requests wait until ReleaseProfile, so that a test can act
  // while a sign-in is in the middle of its token chain.
  void HoldProfile();
  void ReleaseProfile();
  // True once `count` profile requests wait, false after `timeout`.
  bool WaitProfileHeld(int count, std::chrono::milliseconds timeout);

  std::vector<Received> Requests() const;
  // Every code, verifier and token that passed through the services.
  std::vector<std::string> Secrets() const;

 private:
  IdentityConfig config_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::devworld::identity
