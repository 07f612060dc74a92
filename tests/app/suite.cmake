# Only the settings test reads the build settings: changing one rebuilds it alone.
set_property(SOURCE ${dir}/settings_test.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             ${ORVANE_SETTINGS_TEST_DEFINITIONS})
target_link_libraries(${target} PRIVATE orvane_production_settings)

# Windows has no folder modes to check.
set(suite_linux_tests "AppWorld.FoldersAreMadeOwnerAndGroupOnly")
