# orvane_update_test_launchers(): the browser launcher built again as two
# production releases, 0.1.86 and 0.1.87, that trust an Ed25519 key made once
# for this build tree in the current binary folder (update-signing-key.pem),
# for the self-update tests: the demo world signs its releases with that key.
# Built only for the tests; without symbols, so that bsdiff takes seconds
# rather than minutes. Sets ORVANE_UPDATE_SIGNING_KEY to the key's file.
function(orvane_update_test_launchers)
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

  orvane_add_browser_launcher(orvane-browser-update-old VERSION 0.1.86 BUILD_TYPE production
                              UPDATE_PUBLIC_KEY ${update_public_key} STRIP)
  orvane_add_browser_launcher(orvane-browser-next VERSION 0.1.87 BUILD_TYPE production
                              UPDATE_PUBLIC_KEY ${update_public_key} STRIP)
  set(ORVANE_UPDATE_SIGNING_KEY ${update_key} PARENT_SCOPE)
endfunction()
