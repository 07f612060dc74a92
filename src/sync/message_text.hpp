// Text renderings of the sync messages for log lines and errors: the Protocol
// Buffers text format (one line) for messages, the value's name for
// enumerations, or its number when the value has no name.
#pragma once

#include <fmt/format.h>

#include <string>
#include <type_traits>

#include "sync/tsync_pb.hpp"

namespace orvane::sync {

std::string String(const google::protobuf::Message& message);
std::string String(pb::Platform value);
std::string String(pb::FileMeta::Kind value);
std::string String(pb::ModpackMeta::Launcher value);

}  // namespace orvane::sync

template <class T>
struct fmt::formatter<T, char, std::enable_if_t<std::is_base_of_v<google::protobuf::Message, T>>>
    : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const T& message, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(orvane::sync::String(message), ctx);
  }
};

#define ORVANE_SYNC_ENUM_FORMATTER(Enum)                                                 \
  template <>                                                                            \
  struct fmt::formatter<Enum> : fmt::formatter<std::string_view> {                       \
    template <class Ctx>                                                                 \
    auto format(Enum value, Ctx& ctx) const {                                            \
      return fmt::formatter<std::string_view>::format(orvane::sync::String(value), ctx); \
    }                                                                                    \
  };
ORVANE_SYNC_ENUM_FORMATTER(pb::Platform)
ORVANE_SYNC_ENUM_FORMATTER(pb::FileMeta_Kind)
ORVANE_SYNC_ENUM_FORMATTER(pb::ModpackMeta_Launcher)
#undef ORVANE_SYNC_ENUM_FORMATTER
