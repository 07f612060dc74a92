// Fixed loopback ports of the local demo world, shared by the devworld
// program, the demo builds of the launcher and the integration tests.
#pragma once

namespace orvane::demo {

inline constexpr const char* kHost = "127.0.0.1";
inline constexpr int kSyncPort = 29145;
inline constexpr int kWebsitePort = 29150;   // the community website with its news
inline constexpr int kGameMetaPort = 29160;  // game metadata, libraries, assets
inline constexpr int kFabricPort = 29161;    // Fabric metadata and Maven
inline constexpr int kStaticPort = 29162;    // static host: the Java runtime archive
// Identity platform, Xbox user authentication, XSTS and the game services.
inline constexpr int kIdentityPort = 29170;
inline constexpr int kUserAuthPort = 29171;
inline constexpr int kXstsPort = 29172;
inline constexpr int kGameServicesPort = 29173;

// The demo identity platform's registration and the values its Xbox services expect.
inline constexpr const char* kClientID = "6f1d3c2a-4b5e-4f60-8a7b-9c0d1e2f3a4b";
inline constexpr const char* kSiteName = "user.auth.devworld.test";
inline constexpr const char* kXboxLiveRelyingParty = "http://auth.devworld.test";
inline constexpr const char* kGameServicesRelyingParty = "rp://api.devworld.test/";

}  // namespace orvane::demo
