#include "options.hpp"

#include <fmt/format.h>

#include <charconv>
#include <string_view>

#include "faults/fault_rules.hpp"
#include "identity/identity_faults.hpp"

namespace orvane::devworld {

namespace {

// A row of the table. Every option in it takes exactly one value; --help takes none and is handled
// by ParseOptions itself.
struct Option {
  const char* name;
  const char* value;  // what the option takes, for the help text
  std::string help;
  // A plain function pointer, so the lambdas in the table can't capture. This is why the numeric
  // ones repeat their own option name for the error text.
  Result<> (*apply)(WorldOptions&, std::string_view);
};

// Creates the plan on first use and returns the same one afterwards, so repeated rules add up, and
// game and sync rules share one plan. Call it only when a rule is given: a null `faults` means
// there is none.
FaultPlan& plan(WorldOptions& o) {
  if (!o.faults) o.faults = std::make_shared<FaultPlan>();
  return *o.faults;
}

// `v` as a whole number of `unit`, zero or more.
Result<long long> readCount(std::string_view option, std::string_view v, std::string_view unit) {
  // from_chars skips no spaces and takes no plus sign. "12s" stops at the "s", so `end` falls
  // short of the end of the text; an empty text or a number too large for long long sets `ec`;
  // "-5" parses and is refused by the sign test.
  long long count = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), count);
  if (ec != std::errc() || end != v.data() + v.size() || count < 0)
    return Fail("{} {}: not a whole number of {}", option, v, unit);
  return count;
}

// Leaves `out` as it was when the text is refused. Zero is accepted.
Result<> readSeconds(std::string_view option, std::string_view v, std::chrono::seconds& out) {
  auto seconds = readCount(option, v, "seconds");
  if (!seconds) return Fail(seconds.error());
  out = std::chrono::seconds(*seconds);
  return {};
}

const std::vector<Option>& options() {
  static const std::vector<Option> table = {
      {"--sync-root", "DIR", "the modpack catalogue the sync service serves (default: sample/)",
       [](WorldOptions& o, std::string_view v) -> Result<> {
         o.syncRoot = v;
         return {};
       }},
      {"--releases", "DIR",
       "launcher releases offered as updates: DIR/<platform>/<version>, optional "
       "DIR/update-key.pem",
       [](WorldOptions& o, std::string_view v) -> Result<> {
         o.releases = v;
         return {};
       }},
      {"--address-file", "FILE",
       "also write the addresses into FILE (JSON, one key per service); the demo launchers read "
       "it from ORVANE_DEVWORLD_ADDRESSES",
       [](WorldOptions& o, std::string_view v) -> Result<> {
         o.addressFile = v;
         return {};
       }},
      {"--windows-runtime", "ZIP",
       "serve the runtime in ZIP (its one top folder the runtime's home; the Windows build's "
       "stand-in java.exe) as every windows-x64 runtime of the runtime index",
       [](WorldOptions& o, std::string_view v) -> Result<> {
         o.windowsRuntime = v;
         return {};
       }},
      {"--sync-tls-cert", "FILE",
       "serve the sync service over TLS with this PEM certificate chain (needs --sync-tls-key)",
       [](WorldOptions& o, std::string_view v) -> Result<> {
         o.syncTlsCert = v;
         return {};
       }},
      {"--sync-tls-key", "FILE", "the PEM private key of --sync-tls-cert",
       [](WorldOptions& o, std::string_view v) -> Result<> {
         o.syncTlsKey = v;
         return {};
       }},
      {"--http-fault", "NAME[:PREFIX[:TIMES]]",
       fmt::format("answer requests of the game, Fabric and runtime hosts whose path starts with "
                   "PREFIX with a fault, TIMES times (default: always); repeatable. Names: {}",
                   HttpFaultNames()),
       [](WorldOptions& o, std::string_view v) { return ArmHttpRule(plan(o), v); }},
      {"--sync-fault", "NAME[:PREFIX[:TIMES]]",
       fmt::format("the same for sync-service file downloads, by file uri. Names: {}",
                   SyncFaultNames()),
       [](WorldOptions& o, std::string_view v) { return ArmSyncRule(plan(o), v); }},
      {"--sync-down", "CALLS",
       "answer the sync service's first CALLS modpack-list calls with Unavailable, as a service "
       "that is down and then back",
       [](WorldOptions& o, std::string_view v) -> Result<> {
         auto calls = readCount("--sync-down", v, "calls");
         if (!calls) return Fail(calls.error());
         plan(o).SyncDown(static_cast<int>(*calls));
         return {};
       }},
      {"--identity-fault", "NAME",
       fmt::format("make a sign-in service fail as the real one does; repeatable. Names: {}",
                   identity::IdentityFaultNames()),
       [](WorldOptions& o, std::string_view v) {
         return identity::ApplyIdentityFault(o.identity, v);
       }},
      {"--token-lifetime", "SECONDS",
       "lifetime (expires_in) of the Microsoft tokens the identity platform issues (default: 3600)",
       [](WorldOptions& o, std::string_view v) {
         return readSeconds("--token-lifetime", v, o.tokenLifetime);
       }},
      {"--game-token-lifetime", "SECONDS",
       "lifetime (expires_in) of the game tokens the game services issue (default: 86400)",
       [](WorldOptions& o, std::string_view v) {
         return readSeconds("--game-token-lifetime", v, o.gameTokenLifetime);
       }},
  };
  return table;
}

// Lines of at most 80 characters, each starting with `indent`.
std::string wrapped(std::string_view text, std::string_view indent) {
  // The width includes the indent. With six spaces of indent, a line of 74 characters still takes
  // a word of 5 (74 + 1 + 5 = 80), while a word of 6 starts a new line.
  constexpr std::size_t kWidth = 80;
  std::string out, line(indent);
  while (!text.empty()) {
    const auto space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? "" : text.substr(space + 1);
    // A line longer than the indent already holds a word. Without that test, a word too wide for
    // any line would first push out an empty one; as it is, such a word gets a line to itself and
    // runs over.
    if (line.size() > indent.size() && line.size() + 1 + word.size() > kWidth) {
      out += line + "\n";
      line = indent;
    }
    if (line.size() > indent.size()) line += ' ';
    line += word;
  }
  // The loop writes a line out only when the next word doesn't fit, so the last one is still
  // pending here.
  return out + line + "\n";
}

}  // namespace

// Reads from left to right. A repeated option overwrites its earlier value, except for the fault
// options, which build on what was given before.
Result<WorldOptions> ParseOptions(int argc, char** argv) {
  WorldOptions out;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after --help, so a mistake later on the line is still reported in place of
      // the help text.
      out.help = true;
      continue;
    }
    const Option* option = nullptr;
    // Names must match in full. "--sync-root=DIR" is an unknown option, since the value has to be
    // the next argument.
    for (const Option& o : options())
      if (arg == o.name) option = &o;
    if (option == nullptr) return Fail("unknown option {}", arg);
    if (i + 1 >= argc) return Fail("{} needs a value ({})", arg, option->value);
    // The increment consumes the value, whatever it looks like: in "--sync-root --help" the folder
    // is named "--help" and no help is shown.
    if (auto applied = option->apply(out, argv[++i]); !applied) return Fail(applied.error());
  }
  return out;
}

std::string HelpText() {
  std::string text =
      "Usage: orvane-devworld [OPTION]...\n"
      "Serves the local demo world on 127.0.0.1, each service on a free port, until\n"
      "interrupted. Once every service listens, the first line of standard output is\n"
      "  orvane-devworld ready {\"sync\":\"http://127.0.0.1:PORT\",...}\n"
      "with the addresses of sync, website, gameMeta, fabric, static, identity,\n"
      "userAuth, xsts and gameServices.\n\n"
      "The game host serves the game as version 1.20.1 (Java 17) and 1.21.1 (Java 21).\n"
      "The static host serves the community's Java runtime archive and the game's\n"
      "Java runtime index (/java-runtime/all.json) made from it. The archive is a\n"
      "jlink image of this machine's JDK, so every component of the index\n"
      "(jre-legacy, java-runtime-gamma, java-runtime-delta, ...) is that same image\n"
      "under its own name, whatever Java version the name stands for.\n\nOptions:\n";
  // The name and value stand on their own line, with the wrapped help indented below it.
  for (const Option& o : options())
    text += fmt::format("  {} {}\n{}", o.name, o.value, wrapped(o.help, "      "));
  text +=
      "  -h, --help\n      show this text\n\n"
      "Example: the next three library downloads fail with status 503, and the demo\n"
      "launchers find this world through the address file:\n"
      "  orvane-devworld --address-file /tmp/world.json --http-fault status-503:/libraries/:3\n"
      "  ORVANE_DEVWORLD_ADDRESSES=/tmp/world.json orvane-demo\n";
  return text;
}

}  // namespace orvane::devworld
