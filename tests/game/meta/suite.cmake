# The end-to-end cases run the demo world's game services in-process and the
# stand-in Fabric installer the launcher holds.
target_link_libraries(${target} PRIVATE orvane_devworld orvane_fabric_installer)

# Linux's alone: the Fabric end to end runs the demo world's Java runtime, a
# Linux jlink image; the 1.20.1-shaped profile asserts the arguments Linux's
# rules leave; mingw-w64's std::filesystem cannot make the link another case
# puts in the game root.
set(suite_linux_tests
  "FabricTest.DemoWorldEndToEnd:VanillaTest.ProfileShapedLike1201:VanillaTest.AnAssetIndexIsNeverWrittenThroughALinkInTheGameRoot")
