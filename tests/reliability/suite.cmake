# Fault, kill and soak tests against the demo world, in-process and through a
# child launcher (orvane-prepare-driver) that the kill test ends with SIGKILL.
target_link_libraries(${target} PRIVATE orvane_devworld orvane_fabric_installer)
add_dependencies(${target} orvane_demo_runtime)

add_executable(orvane-prepare-driver ${dir}/driver/prepare_driver.cpp ${dir}/launcher_run.cpp)
target_include_directories(orvane-prepare-driver PRIVATE ${dir})
target_link_libraries(orvane-prepare-driver PRIVATE orvane_core orvane_fabric_installer)
add_dependencies(${target} orvane-prepare-driver)
target_compile_definitions(${target} PRIVATE
  ORVANE_PREPARE_DRIVER="$<TARGET_FILE:orvane-prepare-driver>")
# A stalled file waits out the client's 15-second limit on each of its four
# tries, and the kill test runs twenty-one launchers.
set(suite_timeout 300)
# The fault tests (about 5 minutes, the stalls waiting out the client's limits)
# and the kill test (about a minute) are left to scripts/test --full; the short
# soak stays in the everyday loop.
set(suite_slow_tests "*FileFaults.*:Faults.*:KilledLauncher.*")
