#!/usr/bin/env bash
# Sets up, builds under AddressSanitizer and UndefinedBehaviorSanitizer with the warnings as
# errors, and runs every test. Before the build, every C++ file's layout is checked against
# .clang-format (scripts/format-check.sh --all): a line off the layout fails. Arguments go to ctest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
step() { echo "== $1 ($(date +%T))" >&2; }

step "layout of every C++ file"
bash "$here/scripts/format-check.sh" --all
step "build and tests under AddressSanitizer and UndefinedBehaviorSanitizer"
"$here/scripts/setup.sh" "$here/build-test" -DCMAKE_BUILD_TYPE=Debug -DQLN_SANITIZE=ON -DQLN_TESTS=ON -DQLN_WERROR=ON
(cd "$here/build-test" && ctest --output-on-failure -j "$(nproc)" "$@")
