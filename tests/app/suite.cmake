target_compile_definitions(${target} PRIVATE ${ORVANE_SERVICE_DEFINITIONS})
