#!/usr/bin/env bash
# Sets up and builds Quillon, then starts it with the given arguments
# (none: the window; /b:, /p:, /l:: an unattended run).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" "$here/build" -DCMAKE_BUILD_TYPE=Release -DQLN_TESTS=OFF
exec "$here/build/qln" "$@"
