# The page (web/) is built by Vite into the build tree and compiled into the
# executables as a table of files.
set(ORVANE_WEB_DIR ${PROJECT_SOURCE_DIR}/web)
set(ORVANE_WEB_DIST ${CMAKE_BINARY_DIR}/web-dist)

function(orvane_add_web_assets target)
  file(GLOB_RECURSE web_sources CONFIGURE_DEPENDS
    ${ORVANE_WEB_DIR}/src/* ${ORVANE_WEB_DIR}/public/* ${ORVANE_WEB_DIR}/index.html
    ${ORVANE_WEB_DIR}/package.json ${ORVANE_WEB_DIR}/vite.config.ts)
  set(stamp ${ORVANE_WEB_DIST}.stamp)
  # The community's links are build settings (cmake/Settings.cmake) handed to
  # Vite; the page is built again when one changes.
  set(links
    VITE_ORVANE_WEBSITE=${ORVANE_NEWS_SITE}
    VITE_ORVANE_DISCORD=${ORVANE_LINK_DISCORD}
    VITE_ORVANE_TWITCH=${ORVANE_LINK_TWITCH}
    VITE_ORVANE_YOUTUBE=${ORVANE_LINK_YOUTUBE}
    VITE_ORVANE_HEAD_RENDER=${ORVANE_HEAD_RENDER})
  set(links_file ${CMAKE_BINARY_DIR}/web-links.txt)
  string(REPLACE ";" "\n" links_text "${links}")
  set(old_links_text "")
  if(EXISTS ${links_file})
    file(READ ${links_file} old_links_text)
  endif()
  if(NOT old_links_text STREQUAL "${links_text}\n")
    file(WRITE ${links_file} "${links_text}\n")
  endif()
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E env ${links}
            npm run --silent build -- --outDir ${ORVANE_WEB_DIST} --emptyOutDir --logLevel warn
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    WORKING_DIRECTORY ${ORVANE_WEB_DIR}
    DEPENDS ${web_sources} ${links_file}
    VERBATIM
    COMMENT "Building the page")
  set(generated ${CMAKE_BINARY_DIR}/generated/web_assets)
  add_custom_command(
    OUTPUT ${generated}.S ${generated}.cpp
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${ORVANE_WEB_DIST} -DOUTPUT=${generated}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
    DEPENDS ${stamp} ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
            ${PROJECT_SOURCE_DIR}/cmake/Incbin.cmake
    VERBATIM
    COMMENT "Embedding the page")
  add_library(${target} STATIC ${generated}.S ${generated}.cpp)
  target_link_libraries(${target} PUBLIC orvane_core)
endfunction()
