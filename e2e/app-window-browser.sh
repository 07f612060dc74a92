#!/bin/sh
# The app window's browser in the journey (ORVANE_APP_BROWSER): Debian's
# chromium with the launcher's arguments and a DevTools port besides its pipe,
# any free one, which chromium writes to DevToolsActivePort in the profile the
# launcher gave it; the test drives the window through it. No sandbox, as the
# tests run as root, and --test-type keeps the warning about that off the window.
exec "${CHROMIUM:-/usr/bin/chromium}" --no-sandbox --test-type --disable-gpu --remote-debugging-port=0 "$@"
