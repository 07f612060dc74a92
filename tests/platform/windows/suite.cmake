# The probe program of the platform suite, as a real child process.
add_dependencies(${target} platform_probe)
target_compile_definitions(${target} PRIVATE
  ORVANE_PLATFORM_PROBE="$<TARGET_FILE:platform_probe>")
