// Whether a port of the IPv6 loopback address is free, for listeners that
// must hold the same port on both loopback addresses.
#pragma once

namespace orvane::platform {

// Whether `port` (0: any port) can be bound on ::1 right now; false as well
// when the system has no IPv6 loopback address.
bool IPv6LoopbackPortFree(int port);

}  // namespace orvane::platform
