# The end-to-end cases run the demo world's game services in-process and the
# stand-in Fabric installer the launcher holds.
target_link_libraries(${target} PRIVATE orvane_devworld orvane_fabric_installer)
