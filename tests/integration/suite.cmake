# The whole launcher against the demo world: the Fabric installer the
# launcher holds runs on the runtime the demo static host serves.
target_link_libraries(${target} PRIVATE orvane_devworld orvane_fabric_installer)
add_dependencies(${target} orvane_demo_runtime)

# The self-update test: the two releases of the browser launcher and the demo
# world program that serves the newer one as a patch.
include(${PROJECT_SOURCE_DIR}/cmake/UpdateTestLaunchers.cmake)
orvane_update_test_launchers()
add_dependencies(${target} orvane-browser orvane-browser-update-old orvane-browser-next
                 orvane-devworld)
target_compile_definitions(${target} PRIVATE
  UPDATE_LAUNCHER_OLD="$<TARGET_FILE:orvane-browser-update-old>"
  UPDATE_LAUNCHER_NEW="$<TARGET_FILE:orvane-browser-next>"
  UPDATE_SIGNING_KEY="${ORVANE_UPDATE_SIGNING_KEY}"
  ORVANE_DEVWORLD_PROGRAM="$<TARGET_FILE:orvane-devworld>"
  ORVANE_BROWSER_PROGRAM="$<TARGET_FILE:orvane-browser>"
  ORVANE_TEST_JAVA="${ORVANE_JAVA}")
