/*
 * Renders messages with protobuf's text printer and enumerations through their generated name
 * functions, which share one template for the numeric fallback.
 */
#include "sync/message_text.hpp"

#include <google/protobuf/text_format.h>

namespace orvane::sync {

namespace {
template <class Enum, class NameFn>
std::string enumText(Enum value, NameFn name) {
  // The generated name function gives an empty string for a number the enumeration does not
  // define, so the number itself is printed.
  std::string text = name(value);
  return text.empty() ? std::to_string(static_cast<int>(value)) : text;
}
}  // namespace

std::string String(const google::protobuf::Message& message) {
  google::protobuf::TextFormat::Printer printer;
  // Single-line mode can leave a space after the last field, which the loop below trims.
  printer.SetSingleLineMode(true);
  std::string text;
  printer.PrintToString(message, &text);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string String(pb::Platform value) {
  return enumText(value, [](pb::Platform v) { return pb::Platform_Name(v); });
}

std::string String(pb::FileMeta::Kind value) {
  return enumText(value, [](pb::FileMeta::Kind v) { return pb::FileMeta::Kind_Name(v); });
}

std::string String(pb::ModpackMeta::Launcher value) {
  return enumText(value,
                  [](pb::ModpackMeta::Launcher v) { return pb::ModpackMeta::Launcher_Name(v); });
}

}  // namespace orvane::sync
