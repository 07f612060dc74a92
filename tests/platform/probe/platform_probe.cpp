// A child process for the platform tests: it reports what it was given, holds
// files open and claims the launcher's single place, using the platform layer
// the way the launcher does. The first argument names what to do.
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/folders.hpp"
#include "platform/process.hpp"
#include "platform/single_instance.hpp"
#include "platform/text_encoding.hpp"

namespace {

namespace fs = std::filesystem;
using orvane::platform::PathFromUtf8;

void write(const std::string& file, const std::string& text) {
  std::ofstream(PathFromUtf8(file), std::ios::binary) << text;
}

// Until `marker` exists, for a minute at most.
void waitFor(const std::string& marker) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!fs::exists(PathFromUtf8(marker)) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

int run(const std::vector<std::string>& args) {
  const std::string what = args.empty() ? "" : args[0];
  const auto at = [&](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
  if (what == "args") {  // args <out> <argument>...
    write(at(1), nlohmann::json(std::vector<std::string>(args.begin() + 2, args.end())).dump());
  } else if (what == "env") {  // env <out>
    write(at(1), nlohmann::json(orvane::platform::CurrentEnvironment()).dump());
  } else if (what == "cwd") {  // cwd <out>
    write(at(1), fs::current_path().string());
  } else if (what == "exit") {  // exit <status>
    return std::atoi(at(1).c_str());
  } else if (what == "output") {  // both outputs, then status 4
    std::fputs("to-out\n", stdout);
    std::fflush(stdout);
    std::fputs("to-err\n", stderr);
    return 4;
  } else if (what == "channel") {  // "got " and what descriptor 3 brings, to descriptor 4
    std::string reply = "got ";
    char c = 0;
    while (::read(3, &c, 1) == 1 && c != '\n') reply += c;
    reply += '\n';
    return ::write(4, reply.data(), static_cast<unsigned>(reply.size())) ==
                   static_cast<int>(reply.size())
               ? 0
               : 1;
  } else if (what == "hold") {  // hold <file> <ready> <release>: the file open meanwhile
    std::ifstream held(PathFromUtf8(at(1)), std::ios::binary);
    write(at(2), held ? "held" : "not held");
    waitFor(at(3));
  } else if (what == "start-and-end") {  // start-and-end <file> <ready> <release>
    // A child holds the file; this process ends without waiting for it.
    std::thread([&] {
      (void)orvane::platform::RunProcess({.program = orvane::platform::ExecutablePath().value(),
                                          .arguments = {"hold", at(1), at(2), at(3)},
                                          .environment = orvane::platform::CurrentEnvironment()});
    }).detach();
    waitFor(at(2));
    std::_Exit(7);
  } else if (what == "instance") {  // instance <folder> <out> <release>
    auto claimed = orvane::platform::ClaimSingleInstance(PathFromUtf8(at(1)));
    if (!claimed) {
      write(at(2), "error: " + claimed.error().Message());
      return 1;
    }
    if (!(*claimed)->First()) {
      write(at(2), "second");
      return 0;
    }
    (*claimed)->OnShowRequested([&] { write(at(2) + ".shown", "shown"); });
    write(at(2), "first");
    waitFor(at(3));
  } else {
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return run(orvane::platform::ProgramArguments(argc, argv));
}
