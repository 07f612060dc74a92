# The Debian package of the desktop launcher (`cpack` in a build tree, after
# building the orvane target): the program, its desktop entry and the emblem
# as icons. Depends comes from dpkg-shlibdeps on the linked libraries.
install(TARGETS orvane RUNTIME DESTINATION bin)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/orvane.desktop DESTINATION share/applications)
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME orvane.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/web/art/emblem.svg
  DESTINATION share/icons/hicolor/scalable/apps RENAME orvane.svg)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VERSION ${ORVANE_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvane")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Launcher for the community's modded game servers")
set(CPACK_PACKAGE_DESCRIPTION
  "Signs the player in with a Microsoft account, prepares the chosen modpack's game files, mods and Java runtime, starts the game and keeps itself up to date.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVANE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ORVANE_NEWS_SITE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Saved sign-ins are kept in the Secret Service; some desktop must provide it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
