# The net suite's servers (tests/net/test_server.cpp).
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/net/test_server.cpp)
target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/net)
