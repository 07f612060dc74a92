// Sessions and services for flow tests.
#pragma once

#include <chrono>

#include "flow/engine.hpp"
#include "support/memory_key_store.hpp"
#include "support/temp_dir.hpp"

namespace orvane::flow::testing {

// Gives a flow test its own temporary folder, a session storage whose keys live in memory, and
// services wired to both. The folder must stay declared before the storage, which takes its file
// path from it.
struct FlowWorld {
  test::TempDir dir;
  std::shared_ptr<auth::SessionStorage> storage = std::make_shared<auth::SessionStorage>(
      auth::SessionStorage{dir / "sess.json", std::make_shared<platform::DataProtection>(
                                                  std::make_shared<test::MemoryKeyStore>())});
  Services services;

  FlowWorld() {
    services.sessionStorage = storage;
    services.cacheDir = dir.Path();
  }

  // With an empty id the session gets no name and no tokens, so expiresIn and msAccess then have
  // no effect.
  std::shared_ptr<auth::Session> session(std::string id = "",
                                         std::optional<std::chrono::seconds> expiresIn = {},
                                         bool firstRun = false,
                                         std::string msAccess = "ms-access-secret") {
    auto s = std::make_shared<auth::Session>(storage);
    s->Update([&](auth::SessionData& d) {
      d.FirstRun = firstRun;
      d.Profile.ID = id;
      if (!id.empty()) {
        d.Profile.Name = "Steve";
        d.Profile.AccessToken = "game-token-secret";
        std::optional<auth::Instant> expiry;
        // Without expiresIn the token records no expiry at all. A negative value gives one already
        // run out: -5s ended five seconds ago.
        if (expiresIn) {
          expiry = std::chrono::time_point_cast<std::chrono::nanoseconds>(
                       std::chrono::system_clock::now()) +
                   *expiresIn;
        }
        d.Profile.MSToken = auth::OAuthToken{msAccess, "bearer", "ms-refresh-secret", expiry};
      }
    });
    return s;
  }
};

inline const platform::EnvironmentInfo kEnv{"dev", "linux", "amd64"};

}  // namespace orvane::flow::testing
