/*
 * Turns a set of service addresses into JSON and back, refusing input that does not give a
 * loopback host and a port for every service. One table, kKeys, drives both directions.
 * ReadAddresses loads a file and passes its text to ParseAddresses, which checks each address
 * before it returns the set; ToJSON writes without checking.
 */
#include "app/demo_addresses.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "util/ipv4.hpp"
#include "util/json_read.hpp"

namespace orvane::demo {

namespace {

struct Key {
  const char* name;
  std::string Addresses::*field;
};

// A field without a row here would be left out by ToJSON and stay empty and unchecked after
// ParseAddresses.
constexpr Key kKeys[] = {
    {"sync", &Addresses::sync},
    {"website", &Addresses::website},
    {"gameMeta", &Addresses::gameMeta},
    {"fabric", &Addresses::fabric},
    {"static", &Addresses::statics},
    {"identity", &Addresses::identity},
    {"userAuth", &Addresses::userAuth},
    {"xsts", &Addresses::xsts},
    {"gameServices", &Addresses::gameServices},
};

constexpr std::string_view kScheme = "http://";

bool loopbackHost(std::string_view host) {
  if (host == "localhost" || host == "[::1]") return true;
  const auto ip = ParseIPv4(host);
  return ip && (*ip)[0] == 127;
}

// from_chars stops at the first character that is not part of the number, so the end check rejects
// "80/path"; the range check rejects 0, -1 and 65536.
bool validPort(std::string_view text) {
  int port = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  return ec == std::errc() && end == text.data() + text.size() && port > 0 && port <= 65535;
}

// The demo launchers send tokens to these addresses: nothing off this machine.
Result<> checkLoopbackHTTP(const std::string& address) {
  if (!address.starts_with(kScheme)) return Fail("{} is not an http:// address", address);
  const std::string_view rest = std::string_view(address).substr(kScheme.size());
  // The last colon is the one before the port: "[::1]:8080" splits into "[::1]" and "8080", while
  // a bare "[::1]" leaves "1]" and fails as a port.
  const auto colon = rest.rfind(':');
  if (colon == std::string_view::npos || !validPort(rest.substr(colon + 1)))
    return Fail("{} does not end in a port number", address);
  if (!loopbackHost(rest.substr(0, colon))) return Fail("{} is not a loopback address", address);
  return {};
}

}  // namespace

std::string ToJSON(const Addresses& addresses) {
  nlohmann::ordered_json j;
  for (const Key& key : kKeys) j[key.name] = addresses.*key.field;
  return j.dump();
}

Result<Addresses> ParseAddresses(std::string_view text) {
  // With exceptions off, broken JSON comes back as a discarded value.
  const auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return Fail("not a JSON object");
  Addresses out;
  for (const Key& key : kKeys) {
    auto address = json::Optional<std::string>(j, key.name);
    if (!address) return Fail(address.error());
    if (!*address) return Fail("no \"{}\" address", key.name);
    out.*key.field = std::move(**address);
    if (auto checked = checkLoopbackHTTP(out.*key.field); !checked)
      return Fail(Wrap(checked.error(), "\"{}\": {}", key.name, checked.error()));
  }
  return out;
}

Result<Addresses> ReadAddresses(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    const Error cause = Errorf("open {}: {}", file.string(), std::strerror(errno));
    return Fail(Wrap(cause, "unable to read the demo world's addresses: {}", cause));
  }
  std::ostringstream content;
  // An empty file gives an empty string, which ParseAddresses refuses.
  content << in.rdbuf();
  auto parsed = ParseAddresses(content.str());
  if (!parsed)
    return Fail(Wrap(parsed.error(), "unable to read the demo world's addresses from {}: {}",
                     file.string(), parsed.error()));
  return parsed;
}

std::string HostPort(const std::string& address) {
  // Drops the 7 characters of the scheme without checking them; min keeps substr from throwing on
  // a shorter string.
  return address.substr(std::min(address.size(), kScheme.size()));
}

}  // namespace orvane::demo
