#!/usr/bin/env bash
# Sets up and builds Quillon, then takes the window's screenshots for the docs on a
# virtual X screen: every tab and dialog of the real window, shown with demo settings,
# saved as docs/screenshots/*.png.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" "$here/build" -DCMAKE_BUILD_TYPE=Release -DQLN_TESTS=OFF
cmake --build "$here/build" --target qln_screenshots >&2
# The X screen, whatever platform the caller's environment names.
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" \
  "$here/build/qln_screenshots" "$here/docs/screenshots"
