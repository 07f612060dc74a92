# The page (web/) is built by Vite into the build tree and compiled into the
# executables as a table of files.
set(ORVANE_WEB_DIR ${PROJECT_SOURCE_DIR}/web)
set(ORVANE_WEB_DIST ${CMAKE_BINARY_DIR}/web-dist)

add_executable(orvane_embed ${PROJECT_SOURCE_DIR}/cmake/embed_files.cpp)

function(orvane_add_web_assets target)
  file(GLOB_RECURSE web_sources CONFIGURE_DEPENDS
    ${ORVANE_WEB_DIR}/src/* ${ORVANE_WEB_DIR}/public/* ${ORVANE_WEB_DIR}/index.html
    ${ORVANE_WEB_DIR}/package.json ${ORVANE_WEB_DIR}/vite.config.ts)
  set(stamp ${ORVANE_WEB_DIST}.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND npm run --silent build -- --outDir ${ORVANE_WEB_DIST} --emptyOutDir --logLevel warn
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    WORKING_DIRECTORY ${ORVANE_WEB_DIR}
    DEPENDS ${web_sources}
    COMMENT "Building the page")
  set(generated ${CMAKE_BINARY_DIR}/generated/web_assets.cpp)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND orvane_embed ${ORVANE_WEB_DIST} ${generated}
    DEPENDS ${stamp} orvane_embed
    COMMENT "Embedding the page")
  add_library(${target} STATIC ${generated})
  # .incbin reads files the compiler cache does not see.
  set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "")
  target_link_libraries(${target} PUBLIC orvane_core)
endfunction()
