# Precompiled headers: the standard and third-party headers most units parse,
# compiled once per set of compile flags instead of once per unit (parsing
# them was about half of a unit's compile time). The sync service's generated
# messages and stubs count as third-party: they pull in protobuf, gRPC and
# abseil, and change only with tsync.proto. The project's own headers stay
# out, so editing one rebuilds only the units that include it.
set(ORVANE_PCH_HEADERS
  <algorithm> <atomic> <chrono> <condition_variable> <filesystem> <fstream> <functional> <future>
  <map> <memory> <mutex> <optional> <regex> <string> <string_view> <thread> <utility> <vector>
  <fmt/format.h> <spdlog/spdlog.h> <nlohmann/json.hpp> <tl/expected.hpp> <httplib.h>
  <openssl/evp.h> <zuvarirevozad/pkg/tsync/pb/tsync.pb.h> <zuvarirevozad/pkg/tsync/pb/tsync.grpc.pb.h>)
# The suites add gtest and gmock.
set(ORVANE_TEST_PCH_HEADERS ${ORVANE_PCH_HEADERS} <gmock/gmock.h> <gtest/gtest.h>)

# ccache needs to see the header's name in the preprocessed text to hit with a
# precompiled header (its settings for this are in the top CMakeLists.txt).
if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
endif()
