# The whole launcher against the demo world: the Fabric installer the
# launcher holds runs on the runtime the demo static host serves.
target_link_libraries(${target} PRIVATE orvane_devworld orvane_fabric_installer)
add_dependencies(${target} orvane_demo_runtime)

# The self-update test: the browser launcher built again as two releases that
# trust a signing key made for this build tree, and the demo world program that
# serves the newer one as a patch. Built only for the tests.
find_program(ORVANE_OPENSSL_PROGRAM openssl REQUIRED)
set(update_key ${CMAKE_CURRENT_BINARY_DIR}/update-signing-key.pem)
if(NOT EXISTS ${update_key})
  execute_process(COMMAND ${ORVANE_OPENSSL_PROGRAM} genpkey -algorithm ed25519 -out ${update_key}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "openssl could not make the update test's signing key")
  endif()
endif()
execute_process(COMMAND ${ORVANE_OPENSSL_PROGRAM} pkey -in ${update_key} -pubout -outform DER
                OUTPUT_FILE ${update_key}.pub.der RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "openssl could not read the update test's signing key")
endif()
# An Ed25519 public key's DER form ends with the raw 32 bytes.
file(READ ${update_key}.pub.der update_public_der HEX)
string(SUBSTRING "${update_public_der}" 24 64 update_public_key)

# Without symbols, so that bsdiff takes seconds rather than minutes.
orvane_add_browser_launcher(orvane-browser-update-old VERSION 0.1.86 BUILD_TYPE production
                            UPDATE_PUBLIC_KEY ${update_public_key} STRIP)
orvane_add_browser_launcher(orvane-browser-next VERSION 0.1.87 BUILD_TYPE production
                            UPDATE_PUBLIC_KEY ${update_public_key} STRIP)
add_dependencies(${target} orvane-browser orvane-browser-update-old orvane-browser-next
                 orvane-devworld)
target_compile_definitions(${target} PRIVATE
  UPDATE_LAUNCHER_OLD="$<TARGET_FILE:orvane-browser-update-old>"
  UPDATE_LAUNCHER_NEW="$<TARGET_FILE:orvane-browser-next>"
  UPDATE_SIGNING_KEY="${update_key}"
  ORVANE_DEVWORLD_PROGRAM="$<TARGET_FILE:orvane-devworld>"
  ORVANE_BROWSER_PROGRAM="$<TARGET_FILE:orvane-browser>"
  ORVANE_TEST_JAVA="${ORVANE_JAVA}")
