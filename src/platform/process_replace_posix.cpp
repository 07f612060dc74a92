#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/process_replace.hpp"

namespace orvane::platform {

namespace {
// execve's lists: the texts as they are (it changes none), then a null.
std::vector<char*> listOf(const std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (const auto& t : texts) out.push_back(const_cast<char*>(t.c_str()));
  out.push_back(nullptr);
  return out;
}
}  // namespace

Result<> ReplaceProcess(const std::filesystem::path& program,
                        const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment) {
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ::execve(program.c_str(), listOf(argv).data(), listOf(environment).data());
  return Fail("exec {}: {}", program.string(), std::strerror(errno));
}

}  // namespace orvane::platform
