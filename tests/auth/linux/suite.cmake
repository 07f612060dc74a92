# The auth suite's stand-in web view (tests/auth/auth_fixture.hpp).
target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/auth)
