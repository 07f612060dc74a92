# The whole launcher against the demo world: the Fabric installer the
# launcher holds runs on the runtime the demo static host serves.
target_link_libraries(${target} PRIVATE orvane_devworld orvane_fabric_installer)
add_dependencies(${target} orvane_demo_runtime)
