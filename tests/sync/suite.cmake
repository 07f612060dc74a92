# TLS tests: the sync service's certificate from one test authority, and a
# second authority that a wrongly pinned client trusts instead.
include(${PROJECT_SOURCE_DIR}/tools/devworld/sync/DemoTls.cmake)
set(tls_dir ${CMAKE_CURRENT_BINARY_DIR}/sync-tls)
orvane_demo_tls(test_sync_tls ${tls_dir}/service)
orvane_demo_tls(test_sync_other_ca ${tls_dir}/other)
add_dependencies(${target} test_sync_tls test_sync_other_ca)
target_compile_definitions(${target} PRIVATE ORVANE_TEST_TLS_DIR="${tls_dir}")
