/*
 * Routes a page's call, a method name with JSON arguments, to a Runtime action or a bound
 * operation. Names that start with "runtime." are settled here and answer null on success, so an
 * operation bound under such a name is not reached; other names are looked up in the table.
 */
#include <string>

#include "shell/shell.hpp"
#include "util/log.hpp"

namespace orvane::shell {

namespace {
std::string firstText(const nlohmann::json& arguments) {
  if (arguments.is_array() && !arguments.empty() && arguments[0].is_string()) {
    return arguments[0].get<std::string>();
  }
  return {};
}
}  // namespace

Result<nlohmann::json> DispatchCall(Runtime& runtime, const Operations& bound,
                                    std::string_view method, const nlohmann::json& arguments) {
  if (method.starts_with("runtime.")) {
    // 8 is the length of "runtime.", so "runtime.Quit" leaves "Quit".
    const auto name = method.substr(8);
    const std::string text = firstText(arguments);
    if (name == "LogWarning") {
      log::Warning("{}", text);
    } else if (name == "LogError") {
      log::Error("{}", text);
    } else if (name == "LogFatal") {
      log::Fatal("{}", text);
    } else if (name == "WindowMinimise") {
      runtime.WindowMinimise();
    } else if (name == "WindowToggleMaximise") {
      runtime.WindowToggleMaximise();
    } else if (name == "BrowserOpenURL") {
      runtime.BrowserOpenURL(text);
    } else if (name == "Quit") {
      runtime.Quit();
    } else {
      return Fail("unknown runtime call: {}", name);
    }
    return nlohmann::json(nullptr);
  }
  auto it = bound.find(method);
  if (it == bound.end()) return Fail("unknown operation: {}", method);
  // Arguments of another shape, such as null or an object, become an empty array, so operations
  // receive an array in every case.
  return it->second(arguments.is_array() ? arguments : nlohmann::json::array());
}

}  // namespace orvane::shell
