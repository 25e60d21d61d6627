#!/usr/bin/env bash
# Sets up, builds under AddressSanitizer and UndefinedBehaviorSanitizer with the warnings as
# errors, and runs every test. Before the build, the layout of the lines changed since
# .clang-format came (scripts/format-check.sh): reported only, until the tree is formatted
# in one commit of its own, which sets format_check=strict here. Arguments go to ctest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
format_check=advisory
step() { echo "== $1 ($(date +%T))" >&2; }

step "layout of the changed lines"
bash "$here/scripts/format-check.sh" || [ "$format_check" = advisory ]
step "build and tests under AddressSanitizer and UndefinedBehaviorSanitizer"
"$here/scripts/setup.sh" "$here/build-test" -DCMAKE_BUILD_TYPE=Debug -DQLN_SANITIZE=ON -DQLN_TESTS=ON -DQLN_WERROR=ON
(cd "$here/build-test" && ctest --output-on-failure -j "$(nproc)" "$@")
