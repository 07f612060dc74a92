# The probe program the platform tests start as a real child process.
add_executable(platform_probe ${dir}/probe/platform_probe.cpp)
target_link_libraries(platform_probe PRIVATE orvane_platform)
add_dependencies(${target} platform_probe)
target_compile_definitions(${target} PRIVATE
  ORVANE_PLATFORM_PROBE="$<TARGET_FILE:platform_probe>")

# POSIX folder modes and links, for which a Windows build has no such rules;
# the link tests make their links through std::filesystem, which mingw-w64's
# library cannot do, and the system-error test reads /dev/full.
set(suite_linux_tests
  "SingleInstance.AFolderOthersControlIsRefused:Beneath.ALink*:Beneath.LinksAreMadeOnlyWhenTheyResolveInside:Containment.*:SystemErrors.*")
