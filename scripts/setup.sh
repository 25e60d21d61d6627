#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing, then configures and builds.
# Usage: scripts/setup.sh BUILD_DIR [extra cmake arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$1
shift

bash "$here/scripts/install-missing.sh" g++ cmake ninja-build pkg-config libsqlite3-dev qt6-base-dev libgl-dev \
  googletest libgtest-dev xvfb xauth acl attr patch \
  libtomlplusplus-dev libxxhash-dev libpcre2-dev git adwaita-qt6

cmake -S "$here" -B "$build_dir" -G Ninja "$@" >&2
cmake --build "$build_dir" -j "$(nproc)" >&2
