// A stand-in launcher for the end-to-end update test, built as two versions.
// Run as `probe <sync target> <report file> [public key]`: it writes
// "<version> started", updates itself from the sync service like the launcher
// does, and after an update starts its executable again with the same
// arguments (as the launcher's restart does), reporting each step.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/folders.hpp"
#include "platform/process.hpp"
#include "sync/grpc_client.hpp"
#include "sync/update/self_update.hpp"

namespace {
void report(const char* file, const std::string& line) {
  if (FILE* f = std::fopen(file, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}
}  // namespace

int main(int argc, char** argv) {
  using namespace orvane;
  if (argc < 3) return 2;
  const char* out = argv[2];
  report(out, std::string(PROBE_VERSION) + " started");
  auto client = sync::OpenTSyncClient(argv[1]);
  if (!client) {
    report(out, "error: " + client.error().Message());
    return 1;
  }
  const auto ctx = Context::Background().WithTimeout(std::chrono::seconds(60));
  // Waits for the channel first, so a slow first connection on a loaded
  // machine does not fail the fail-fast update calls.
  if (auto ready = (*client)->ListModpacks(ctx, {}, {sync::FailFast{false}}); !ready) {
    report(out, "error: " + ready.error().Message());
    return 1;
  }
  sync::update::UpdateSettings settings;
  settings.version = PROBE_VERSION;
  settings.buildType = "production";
  settings.platform = "linux";
  settings.arch = "amd64";
  settings.publicKey = argc > 3 ? argv[3] : "";
  auto updated = sync::update::SelfUpdate(ctx, client->get(), settings);
  if (!updated) {
    report(out, "error: " + updated.error().Message());
    return 1;
  }
  if (!*updated) {
    report(out, "no update");
    return 0;
  }
  report(out, "updated");
  auto exe = platform::ExecutablePath();
  if (!exe) {
    report(out, "error: " + exe.error().Message());
    return 1;
  }
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  auto status = platform::RunProcess({*exe, arguments, platform::CurrentEnvironment()});
  if (!status) {
    report(out, "error: " + status.error().Message());
    return 1;
  }
  return *status;
}
