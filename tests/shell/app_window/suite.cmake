target_link_libraries(${target} PRIVATE orvane_shell_app_window)
