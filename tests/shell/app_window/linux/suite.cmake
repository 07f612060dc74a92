# The app window under Xvfb with Debian's chromium: the launcher program runs
# as a real process, with the GTK suite's display session, child processes and
# window stacking.
pkg_check_modules(ORVANE_X11 REQUIRED IMPORTED_TARGET x11)
target_sources(${target} PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/gtk/child_process.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/gtk/display_session.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/shell/gtk/x_stacking.cpp)
target_link_libraries(${target} PRIVATE PkgConfig::ORVANE_X11)
add_dependencies(${target} orvane-app-window)
target_compile_definitions(${target} PRIVATE
  ORVANE_APP_WINDOW="$<TARGET_FILE:orvane-app-window>")
