# Compiled-in settings. The orvane target uses these values; the demo and
# browser targets point at the local demo world instead. The defaults are the
# production ones; a community building its own launcher sets them in a
# configure preset (see "community" in CMakePresets.json) or with -D.

# Identity of the program.
set(ORVANE_APP_NAME "OrvaneLauncher" CACHE STRING "Name of the application folders")
set(ORVANE_VERSION "${PROJECT_VERSION}" CACHE STRING "Launcher version reported to the sync service")
set(ORVANE_BUILD_TYPE_TEXT "dev" CACHE STRING "Build type reported to the page: production or dev")

# The community's own services.
set(ORVANE_SYNC_TARGET "sync.orvane.example:29145" CACHE STRING "Address of the community's sync service")
# The sync channel carries modpack files, their digests and launcher updates:
# TLS in production builds. Off only for a service that cannot speak TLS yet.
if(ORVANE_BUILD_TYPE_TEXT STREQUAL "production")
  set(orvane_sync_tls_default ON)
else()
  set(orvane_sync_tls_default OFF)
endif()
option(ORVANE_SYNC_TLS "Speak TLS to the sync service" ${orvane_sync_tls_default})
# A PEM file of the certificate authority the sync service's certificate must
# chain to, read when configuring; empty: the system's roots.
set(ORVANE_SYNC_CA_PEM "" CACHE FILEPATH "CA certificate(s) pinned for the sync service (PEM file)")
set(ORVANE_SYNC_CA_PEM_HEX "")
if(ORVANE_SYNC_CA_PEM)
  if(NOT EXISTS "${ORVANE_SYNC_CA_PEM}")
    message(FATAL_ERROR "ORVANE_SYNC_CA_PEM names ${ORVANE_SYNC_CA_PEM}, which does not exist")
  endif()
  # As hexadecimal digits: a compile definition cannot hold the PEM's line breaks.
  file(READ "${ORVANE_SYNC_CA_PEM}" ORVANE_SYNC_CA_PEM_HEX HEX)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ORVANE_SYNC_CA_PEM}")
endif()
set(ORVANE_NEWS_SITE "https://orvane.example" CACHE STRING
  "The community website (news page and its images; the page's website link)")
# Ed25519 public key (PEM, or 64 hexadecimal digits) that launcher updates must
# be signed with (tools/update-signer makes one). Without it no update is
# applied, unless unsigned updates are allowed (demo and development builds).
set(ORVANE_UPDATE_PUBLIC_KEY "" CACHE STRING "Public key that signs launcher updates")
option(ORVANE_ALLOW_UNSIGNED_UPDATES "Apply unsigned launcher updates when no update key is set" OFF)
if(ORVANE_BUILD_TYPE_TEXT STREQUAL "production" AND NOT ORVANE_UPDATE_PUBLIC_KEY
   AND NOT ORVANE_ALLOW_UNSIGNED_UPDATES)
  message(FATAL_ERROR "a production build needs an update key: set ORVANE_UPDATE_PUBLIC_KEY to the "
          "public key from `orvane-update-signer keygen` (see README, \"Publishing a signed "
          "release\"), or set ORVANE_ALLOW_UNSIGNED_UPDATES=ON to build a launcher that applies "
          "unsigned updates")
endif()
set(ORVANE_RUNTIME_HOST "" CACHE STRING "Static host of the Java runtime archive (no final /)")
set(ORVANE_RUNTIME_SHA256 "" CACHE STRING "SHA-256 of the Java runtime archive on that host")
set(ORVANE_JAVA_RUNTIME_INDEX
    "https://launchermeta.mojang.com/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json"
    CACHE STRING "The game's Java runtime index (all.json)")

# Sign-in: the Microsoft identity platform, Xbox Live and the game's profile service.
set(ORVANE_MS_CLIENT_ID "" CACHE STRING "The application's registration identifier at the Microsoft identity platform")
set(ORVANE_IDENTITY_BASE "https://login.microsoftonline.com" CACHE STRING "Microsoft identity platform (authorize and token)")
set(ORVANE_USER_AUTH_BASE "https://user.auth.xboxlive.com" CACHE STRING "Xbox Live user authentication")
set(ORVANE_XSTS_BASE "https://xsts.auth.xboxlive.com" CACHE STRING "Xbox Live security token service")
set(ORVANE_GAME_SERVICES_BASE "https://api.minecraftservices.com" CACHE STRING "The game's login and profile service")

# Game files and the loaders' repositories.
set(ORVANE_GAME_META_BASE "https://launchermeta.mojang.com" CACHE STRING "Game metadata host (version manifest)")
set(ORVANE_GAME_LIBRARIES_BASE "https://libraries.minecraft.net/" CACHE STRING "Game library repository (ends in /)")
set(ORVANE_GAME_ASSETS_BASE "https://resources.download.minecraft.net/" CACHE STRING "Game asset object store (ends in /)")
set(ORVANE_FABRIC_MAVEN_BASE "https://maven.fabricmc.net/" CACHE STRING "Fabric Maven repository (ends in /)")
set(ORVANE_FABRIC_META_HOST "" CACHE STRING "Fabric metadata host for the installer; empty: the installer's own")
set(ORVANE_FORGE_MAVEN_BASE "https://maven.minecraftforge.net/" CACHE STRING "Forge Maven repository (ends in /)")
set(ORVANE_NEOFORGE_MAVEN_BASE "https://maven.neoforged.net/releases/" CACHE STRING "NeoForge Maven repository (ends in /)")
# By default the stand-in built from tools/fabric-installer/src with the
# machine's JDK; a path names the published installer jar instead.
set(ORVANE_FABRIC_INSTALLER_JAR "" CACHE FILEPATH "Fabric installer jar to embed instead of the stand-in")

# Links on the launcher's page (compiled into the page); empty hides a link.
set(ORVANE_LINK_DISCORD "https://discord.gg/orvane" CACHE STRING "The community's Discord invitation")
set(ORVANE_LINK_TWITCH "https://www.twitch.tv/orvane" CACHE STRING "The community's Twitch channel")
set(ORVANE_LINK_YOUTUBE "https://www.youtube.com/@orvane" CACHE STRING "The community's YouTube channel")
set(ORVANE_HEAD_RENDER "https://crafatar.com" CACHE STRING "Service that renders a player's head for the page")

# Spelt for src/app/production_settings.cpp.in, the one unit that holds them.
# A PEM key's line breaks are not needed to read it back.
string(REPLACE "\n" " " ORVANE_UPDATE_PUBLIC_KEY_TEXT "${ORVANE_UPDATE_PUBLIC_KEY}")
if(ORVANE_SYNC_TLS)
  set(ORVANE_SYNC_TLS_VALUE true)
else()
  set(ORVANE_SYNC_TLS_VALUE false)
endif()
if(ORVANE_ALLOW_UNSIGNED_UPDATES)
  set(ORVANE_ALLOW_UNSIGNED_UPDATES_VALUE true)
else()
  set(ORVANE_ALLOW_UNSIGNED_UPDATES_VALUE false)
endif()

# The settings as compile definitions, for the test that checks them against
# Settings::Production().
set(ORVANE_SETTINGS_TEST_DEFINITIONS
  ORVANE_APP_NAME="${ORVANE_APP_NAME}"
  ORVANE_VERSION="${ORVANE_VERSION}"
  ORVANE_BUILD_TYPE_TEXT="${ORVANE_BUILD_TYPE_TEXT}"
  ORVANE_SYNC_TARGET="${ORVANE_SYNC_TARGET}"
  ORVANE_NEWS_SITE="${ORVANE_NEWS_SITE}"
  ORVANE_MS_CLIENT_ID="${ORVANE_MS_CLIENT_ID}"
  ORVANE_RUNTIME_HOST="${ORVANE_RUNTIME_HOST}"
  ORVANE_RUNTIME_SHA256="${ORVANE_RUNTIME_SHA256}"
  ORVANE_JAVA_RUNTIME_INDEX="${ORVANE_JAVA_RUNTIME_INDEX}"
  ORVANE_IDENTITY_BASE="${ORVANE_IDENTITY_BASE}"
  ORVANE_USER_AUTH_BASE="${ORVANE_USER_AUTH_BASE}"
  ORVANE_XSTS_BASE="${ORVANE_XSTS_BASE}"
  ORVANE_GAME_SERVICES_BASE="${ORVANE_GAME_SERVICES_BASE}"
  ORVANE_GAME_META_BASE="${ORVANE_GAME_META_BASE}"
  ORVANE_GAME_LIBRARIES_BASE="${ORVANE_GAME_LIBRARIES_BASE}"
  ORVANE_GAME_ASSETS_BASE="${ORVANE_GAME_ASSETS_BASE}"
  ORVANE_FABRIC_MAVEN_BASE="${ORVANE_FABRIC_MAVEN_BASE}"
  ORVANE_FABRIC_META_HOST="${ORVANE_FABRIC_META_HOST}"
  ORVANE_FORGE_MAVEN_BASE="${ORVANE_FORGE_MAVEN_BASE}"
  ORVANE_NEOFORGE_MAVEN_BASE="${ORVANE_NEOFORGE_MAVEN_BASE}")

# Packaging.
set(ORVANE_PACKAGE_MAINTAINER "Orvane developers <launcher@orvane.example>" CACHE STRING
  "Maintainer field of the Debian package")
