# Extract is tested against the demo world's real runtime archive.
add_dependencies(${target} orvane_demo_runtime)
target_compile_definitions(${target} PRIVATE ORVANE_DEMO_RUNTIME_ZIP="${ORVANE_DEMO_RUNTIME_ZIP}")
