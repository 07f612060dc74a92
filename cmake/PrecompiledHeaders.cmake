# Precompiled headers: the standard and third-party headers that most units
# parse, compiled once per set of compile flags instead of once per unit. Only
# headers most units include belong here: every unit loads the whole header,
# and with gRPC and protobuf in it (a 320 MB header, used by a quarter of the
# units) small units compiled slower than without it. The project's own headers
# stay out, so editing one rebuilds only the units that include it.
set(ORVANE_PCH_HEADERS
  <atomic> <chrono> <filesystem> <functional> <map> <memory> <mutex> <optional> <string>
  <string_view> <thread> <vector> <fmt/format.h> <spdlog/spdlog.h> <nlohmann/json.hpp>
  <tl/expected.hpp>)
# The suites add gtest (nearly every test unit includes it).
set(ORVANE_TEST_PCH_HEADERS ${ORVANE_PCH_HEADERS} <gtest/gtest.h>)

# ccache needs to see the header's name in the preprocessed text to hit with a
# precompiled header (its settings for this are in the top CMakeLists.txt).
if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
endif()
