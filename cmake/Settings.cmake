# Compiled-in settings. The orvane target uses the production values; the demo
# and browser targets point at the local demo world.
set(ORVANE_APP_NAME "OrvaneLauncher" CACHE STRING "Name of the application folders")
set(ORVANE_VERSION "${PROJECT_VERSION}" CACHE STRING "Launcher version reported to the sync service")
set(ORVANE_BUILD_TYPE_TEXT "dev" CACHE STRING "Build type reported to the page: production or dev")
set(ORVANE_SYNC_TARGET "sync.orvane.example:29145" CACHE STRING "Address of the community's sync service")
set(ORVANE_NEWS_SITE "https://orvane.example" CACHE STRING "The community website (news page and its images)")
set(ORVANE_MS_CLIENT_ID "" CACHE STRING "The application's registration identifier at the Microsoft identity platform")
# Ed25519 public key (PEM, or 64 hexadecimal digits) that launcher updates must
# be signed with; empty: updates are applied unsigned, with a warning.
set(ORVANE_UPDATE_PUBLIC_KEY "" CACHE STRING "Public key that signs launcher updates")
set(ORVANE_RUNTIME_HOST "" CACHE STRING "Static host of the Java runtime archive (no final /)")
set(ORVANE_RUNTIME_SHA256 "" CACHE STRING "SHA-256 of the Java runtime archive on that host")
