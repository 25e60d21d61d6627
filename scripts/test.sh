#!/usr/bin/env bash
# Sets up, builds under AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" "$here/build-test" -DCMAKE_BUILD_TYPE=Debug -DQLN_SANITIZE=ON -DQLN_TESTS=ON
cd "$here/build-test"
ctest --output-on-failure -j "$(nproc)" "$@"
