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

}  // namespace orvane::demo
