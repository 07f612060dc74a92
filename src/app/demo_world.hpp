// Fixed loopback ports of the local demo world, shared by the devworld
// program, the demo builds of the launcher and the integration tests.
#pragma once

namespace orvane::demo {

inline constexpr const char* kHost = "127.0.0.1";
inline constexpr int kSyncPort = 29145;
inline constexpr int kWebsitePort = 29150;  // the community website with its news

}  // namespace orvane::demo
