// The demo world's java.exe for the Windows launcher under Wine, where no
// Java runs: it takes the command line a launcher gives Java, writes the
// demo game's report (orvane-demo-report.json in the game folder, the keys
// of the Java demo game's report and the working folder) and ends. A file
// orvane-demo-exit-status in the game folder makes it end with the status
// the file holds, as a game that crashes on start.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folders.hpp"
#include "platform/process.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// Java's options that take the next argument as their value.
bool takesValue(std::string_view option) {
  return option == "-cp" || option == "-classpath" || option == "--class-path" || option == "-p" ||
         option == "--module-path" || option == "--add-modules";
}

struct JavaCommand {
  std::string mainClass;
  std::vector<std::string> args;  // the game's, after the main class
};

JavaCommand parse(const std::vector<std::string>& arguments) {
  JavaCommand out;
  std::size_t i = 0;
  for (; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (!a.starts_with('-')) break;
    if (takesValue(a)) ++i;
  }
  if (i < arguments.size()) out.mainClass = arguments[i++];
  out.args.assign(arguments.begin() + static_cast<std::ptrdiff_t>(std::min(i, arguments.size())),
                  arguments.end());
  return out;
}

std::string optionValue(const std::vector<std::string>& args, std::string_view name,
                        std::string fallback = "") {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == name) return args[i + 1];
  }
  return fallback;
}

// Quick play on newer versions, --server and --port on older ones.
ordered_json joinedServer(const std::vector<std::string>& args) {
  if (auto quick = optionValue(args, "--quickPlayMultiplayer"); !quick.empty()) return quick;
  if (auto server = optionValue(args, "--server"); !server.empty())
    return server + ":" + optionValue(args, "--port", "25565");
  return nullptr;
}

std::vector<std::string> modsIn(const fs::path& folder) {
  std::vector<std::string> mods;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    mods.push_back(entry.path().filename().string());
  }
  std::sort(mods.begin(), mods.end());
  return mods;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = orvane::platform::ProgramArguments(argc, argv);
  const JavaCommand command = parse(arguments);
  const fs::path gameDir = optionValue(command.args, "--gameDir", ".");

  ordered_json env = ordered_json::object();
  std::map<std::string, std::string> sorted;
  for (const auto& entry : orvane::platform::CurrentEnvironment()) {
    const auto equals = entry.find('=', 1);
    if (equals != std::string::npos) sorted[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  for (const auto& [name, value] : sorted) env[name] = value;

  const auto self = orvane::platform::ExecutablePath();
  ordered_json commandLine = ordered_json::array({self ? self->string() : "java.exe"});
  for (const auto& a : arguments) commandLine.push_back(a);

  const ordered_json report = {
      {"args", command.args},
      {"commandLine", commandLine},
      {"env", env},
      {"mods", modsIn(gameDir / "mods")},
      {"mainClass", command.mainClass},
      {"javaHome", self ? self->parent_path().parent_path().string() : ""},
      {"server", joinedServer(command.args)},
      {"workingDir", fs::current_path().string()},
  };
  std::printf("[demo game] player %s, version %s, %zu mods\n",
              optionValue(command.args, "--username", "?").c_str(),
              optionValue(command.args, "--version", "?").c_str(), report["mods"].size());
  if (std::ofstream out(gameDir / "orvane-demo-report.json"); !(out << report.dump(2) << "\n")) {
    std::fprintf(stderr, "[demo game] cannot write the report into %s\n", gameDir.string().c_str());
  }

  int status = 0;
  if (std::ifstream chosen(gameDir / "orvane-demo-exit-status"); chosen >> status) {
    std::fprintf(stderr, "[demo game] ending with status %d as asked\n", status);
  }
  std::fflush(nullptr);
  return status;
}
