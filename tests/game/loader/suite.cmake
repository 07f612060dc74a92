# The end-to-end cases run the demo world's game services in-process, with
# its Forge and NeoForge repositories and its Java runtime.
target_link_libraries(${target} PRIVATE orvane_devworld)

# Linux's alone: the end to end runs the demo world's Java runtime, a Linux
# jlink image.
set(suite_linux_tests "Loaders/ForgeDemo.*:ForgeLegacy.*")

# A stand-in for launchwrapper, which the older Forge versions start with.
find_package(Java 17 REQUIRED COMPONENTS Development)
include(UseJava)
set(CMAKE_JAVA_COMPILE_FLAGS --release 17 -encoding UTF-8)
add_jar(orvane_test_launchwrapper
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/java/net/minecraft/launchwrapper/Launch.java
  OUTPUT_NAME test-launchwrapper)
get_target_property(launchwrapper_jar orvane_test_launchwrapper JAR_FILE)
add_dependencies(${target} orvane_test_launchwrapper)
target_compile_definitions(${target} PRIVATE ORVANE_TEST_LAUNCHWRAPPER_JAR="${launchwrapper_jar}")
