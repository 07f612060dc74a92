# Building for Windows (cmake/windows-toolchain.cmake): the test programs, the
# test discovery and the build's own tools run under Wine, through a wrapper
# that gives them this build tree's Wine prefix, made once when configuring.
set(ORVANE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(ORVANE_WINE ${CMAKE_BINARY_DIR}/wine)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine.sh.in ${ORVANE_WINE} @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVANE_WINE})
if(NOT EXISTS ${ORVANE_WINEPREFIX}/system.reg)
  message(STATUS "Making the Wine prefix ${ORVANE_WINEPREFIX}")
  # Wine reports Windows 7 unless told otherwise; the launcher is for 10 and 11.
  execute_process(COMMAND sh -c "'${ORVANE_WINE}' wineboot -i && '${ORVANE_WINE}' winecfg -v win10"
                  COMMAND_ERROR_IS_FATAL ANY OUTPUT_FILE ${CMAKE_BINARY_DIR}/wineprefix.log
                  ERROR_FILE ${CMAKE_BINARY_DIR}/wineprefix.log)
endif()

# libstdc++ 12 has no wait of its own on Windows: its semaphores, std::stop_token's
# among them (a stop callback's end is awaited through one), wait on an atomic
# through a condition variable that is notified without its mutex, and can miss
# the wake-up for good. winpthreads' semaphores do not.
add_compile_definitions(_GLIBCXX_USE_POSIX_SEMAPHORE=1)
