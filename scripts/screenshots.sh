#!/usr/bin/env bash
# Sets up and builds Quillon, then takes the window's screenshots for the docs on a
# virtual X screen: every tab and dialog of the real window at its first size, shown with
# demo settings, and the tabs again maximised on a 1280 x 1024 screen, at 1.5 times the
# size (QT_SCALE_FACTOR) and with a dark palette, saved as docs/screenshots/*.png
# (maximised-*, scaled-*, dark-*); each look ends with the Try pane open (try-*), and the
# pane is pictured once more beside the tabs on a screen wide enough for both (wide-try-*).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" "$here/build" -DCMAKE_BUILD_TYPE=Release -DQLN_TESTS=OFF
cmake --build "$here/build" --target qln_screenshots >&2
# The X screen, whatever platform the caller's environment names.
shoot() {  # SCREEN LOOK [ENVIRONMENT...]
  local screen=$1 look=$2
  shift 2
  env QT_QPA_PLATFORM=xcb "$@" xvfb-run -a -s "-screen 0 ${screen}x24" \
    "$here/build/qln_screenshots" "$here/docs/screenshots" ${look:+"$look"}
}
shoot 1024x768 ""
shoot 1280x1024 maximised
shoot 1280x1024 scaled QT_SCALE_FACTOR=1.5
shoot 1024x768 dark
shoot 1440x900 wide
