# orvane_demo_tls(<target> <dir>): a test certificate authority and a sync
# service certificate it signed, made by the openssl program when <target> is
# built: <dir>/ca.pem, <dir>/server.pem and <dir>/server-key.pem. The
# certificate names 127.0.0.1 and localhost, the targets the launchers dial.
find_program(ORVANE_OPENSSL_PROGRAM openssl REQUIRED)
function(orvane_demo_tls target dir)
  set(curve -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650)
  add_custom_command(
    OUTPUT ${dir}/ca.pem ${dir}/server.pem ${dir}/server-key.pem
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${ORVANE_OPENSSL_PROGRAM} req -x509 ${curve} -subj "/CN=Orvane demo CA ${target}"
            -keyout ${dir}/ca-key.pem -out ${dir}/ca.pem
    COMMAND ${ORVANE_OPENSSL_PROGRAM} req -x509 ${curve} -subj /CN=127.0.0.1
            -CA ${dir}/ca.pem -CAkey ${dir}/ca-key.pem
            -addext subjectAltName=IP:127.0.0.1,DNS:localhost
            -addext basicConstraints=critical,CA:FALSE
            -keyout ${dir}/server-key.pem -out ${dir}/server.pem
    COMMENT "Making the test certificates in ${dir}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${dir}/ca.pem ${dir}/server.pem ${dir}/server-key.pem)
endfunction()
