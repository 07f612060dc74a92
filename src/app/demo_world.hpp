// Fixed values of the local demo world, shared by the devworld program, the
// demo builds of the launcher and the tests. Its addresses are not among them:
// every run takes free ports and reports them (demo_addresses.hpp).
#pragma once

namespace orvane::demo {

inline constexpr const char* kHost = "127.0.0.1";

// Where the static host serves the Java runtime index.
inline constexpr const char* kRuntimeIndexPath = "/java-runtime/all.json";
// Where the Fabric host serves the Forge and NeoForge Maven repositories
// (apart, as the real ones are).
inline constexpr const char* kForgeMavenPath = "/forge-maven/";
inline constexpr const char* kNeoForgeMavenPath = "/neoforge-maven/";

// The demo identity platform's registration and the values its Xbox services expect.
inline constexpr const char* kClientID = "6f1d3c2a-4b5e-4f60-8a7b-9c0d1e2f3a4b";
inline constexpr const char* kSiteName = "user.auth.devworld.test";
inline constexpr const char* kXboxLiveRelyingParty = "http://auth.devworld.test";
inline constexpr const char* kGameServicesRelyingParty = "rp://api.devworld.test/";

}  // namespace orvane::demo
