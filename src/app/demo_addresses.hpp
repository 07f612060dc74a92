// Where a running demo world's services listen. orvane-devworld takes free
// ports and reports them as one JSON object (its first output line and the
// file named by --address-file); the demo launchers read that file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace orvane::demo {

// Each one "http://127.0.0.1:PORT" (any loopback host), without a path.
struct Addresses {
  std::string sync;  // the gRPC sync service
  std::string website;
  std::string gameMeta;  // game metadata, libraries, assets
  std::string fabric;    // Fabric metadata and Maven
  std::string statics;   // the Java runtime archive
  std::string identity;
  std::string userAuth;
  std::string xsts;
  std::string gameServices;

  bool operator==(const Addresses&) const = default;
};

// One line of JSON with a key per service.
std::string ToJSON(const Addresses& addresses);
// Reads what ToJSON wrote; refuses anything but loopback http addresses.
Result<Addresses> ParseAddresses(std::string_view text);
Result<Addresses> ReadAddresses(const std::filesystem::path& file);

// "127.0.0.1:PORT" of an address, as a gRPC target.
std::string HostPort(const std::string& address);

}  // namespace orvane::demo
