# The end-to-end cases run the demo world's game services in-process, with
# its Forge and NeoForge repositories and its Java runtime.
target_link_libraries(${target} PRIVATE orvane_devworld)

# Linux's alone: the end to end runs the demo world's Java runtime, a Linux
# jlink image.
set(suite_linux_tests "Loaders/ForgeDemo.*")
