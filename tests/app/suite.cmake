target_compile_definitions(${target} PRIVATE ${ORVANE_SETTINGS_TEST_DEFINITIONS})
target_link_libraries(${target} PRIVATE orvane_production_settings)
