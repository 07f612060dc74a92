// Fixed loopback addresses of the demo world's services, shared by the
// devworld program, the demo builds of the launcher and the integration tests.
#pragma once

#include <string>

namespace orvane::devworld {

inline constexpr const char* kHost = "127.0.0.1";
inline constexpr int kSyncPort = 29145;

std::string BaseURL(int port);

}  // namespace orvane::devworld
