// Select, prepare and play the demo modpacks in a row, the game exiting at
// once, while the launcher's memory and thread count are watched. The test
// runs a short soak; scripts/soak runs the long one (ORVANE_SOAK_CYCLES).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "demo_world.hpp"
#include "support/log_capture.hpp"
#include "support/resident_memory.hpp"
#include "util/log.hpp"

namespace orvane::reliability {
namespace {

using namespace std::chrono_literals;

struct Sample {
  long rssKiB = 0;
  long threads = 0;
};

// VmRSS and Threads of this process from /proc/self/status.
Sample sample() {
  Sample s;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    if (key == "VmRSS:") fields >> s.rssKiB;
    if (key == "Threads:") fields >> s.threads;
  }
  return s;
}

int cycles() {
  const char* text = std::getenv("ORVANE_SOAK_CYCLES");
  return text != nullptr ? std::max(1, std::atoi(text)) : 10;
}

TEST(Soak, SelectPrepareAndPlayInARowKeepMemoryAndThreadsFlat) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  DemoWorld world;
  auto started = world.StartLauncher();
  ASSERT_TRUE(started) << started.error().Message();
  auto& launcher = **started;
  ASSERT_TRUE(launcher.OpenSelector(120s));

  const int total = cycles();
  std::vector<Sample> samples;
  const auto begin = std::chrono::steady_clock::now();
  for (int cycle = 0; cycle < total; ++cycle) {
    // Alternating, so each selection switches the modpack as a player does.
    const std::string id = cycle % 2 == 0 ? kFabric : kVanilla;
    auto selected = launcher.Select(id, 600s);
    ASSERT_TRUE(selected) << selected.error().Message();
    ASSERT_EQ(selected->state, "ready") << "cycle " << cycle << ": " << selected->last.dump();
    auto played = launcher.Play(300s);
    ASSERT_TRUE(played) << "cycle " << cycle << ": " << played.error().Message();
    samples.push_back(sample());
  }
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();

  // The first two cycles install both modpacks and warm every cache; the
  // launcher's size from then on is what must stay flat.
  const Sample first = samples[std::min<std::size_t>(2, samples.size() - 1)];
  const Sample last = samples.back();
  Sample most;
  for (const auto& s : samples) {
    most.rssKiB = std::max(most.rssKiB, s.rssKiB);
    most.threads = std::max(most.threads, s.threads);
  }
  const std::string figures = fmt::format(
      "soak: {} cycles in {:.1f} s; RSS KiB first {} last {} max {}; threads first {} last {} max "
      "{}",
      total, seconds, first.rssKiB, last.rssKiB, most.rssKiB, first.threads, last.threads,
      most.threads);
  log::Info("{}", figures);
  std::cout << figures << "\n";
  if (const char* report = std::getenv("ORVANE_SOAK_REPORT")) {
    std::ofstream out(report);
    out << figures << "\n";
    for (std::size_t i = 0; i < samples.size(); ++i)
      out << i << " " << samples[i].rssKiB << " " << samples[i].threads << "\n";
  }
  for (const auto* id : {kFabric, kVanilla}) {
    const auto install = world.CheckModpack(id);
    EXPECT_TRUE(install.Complete()) << id << ": " << install.Describe();
  }
  EXPECT_TRUE(world.SessionIntact());
  // Flat: no thread left per cycle, and memory within allocator noise.
  EXPECT_LE(last.threads, first.threads + 2);
  if (test::kResidentMemoryIsMeaningful) EXPECT_LE(last.rssKiB, first.rssKiB + 32 * 1024);
}

}  // namespace
}  // namespace orvane::reliability
