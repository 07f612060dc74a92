# The window tests link the shell, drive the pointer through XTest and start
# the smoke program as a real process.
pkg_check_modules(ORVANE_XTEST REQUIRED IMPORTED_TARGET xtst x11)
target_link_libraries(${target} PRIVATE orvane_shell_gtk PkgConfig::GTK3 PkgConfig::WEBKIT
  PkgConfig::ORVANE_XTEST)
add_dependencies(${target} orvane-gtk-smoke)
target_compile_definitions(${target} PRIVATE
  ORVANE_GTK_SMOKE="$<TARGET_FILE:orvane-gtk-smoke>")
