#!/usr/bin/env bash
# Checks that the C++ sources are laid out as .clang-format says, changing nothing (installs
# clang-format when it is missing). Prints what clang-format would change, and exits 1
# where anything is off.
#
#   scripts/format-check.sh          the lines changed since .clang-format last changed,
#                                    committed or not
#   scripts/format-check.sh REV      the lines changed since REV, committed or not
#   scripts/format-check.sh --all    every C++ file of the tree, whole
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/install-missing.sh clang-format >&2

if [ "${1:-}" = --all ]; then
  git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
  echo "format-check: every C++ file is laid out as .clang-format says" >&2
  exit 0
fi

base=${1:-$(git log -n 1 --format=%H -- .clang-format)}
if [ -z "$base" ] || ! git rev-parse -q --verify "$base^{commit}" >/dev/null; then
  echo "format-check: no commit to compare with (${1:-.clang-format is not committed}); nothing checked" >&2
  exit 0
fi
changes=$(git clang-format --diff --extensions cpp,h "$base" 2>&1)
if grep -q '^diff ' <<<"$changes"; then
  echo "$changes"
  echo "format-check: the lines above, changed since $(git rev-parse --short "$base"), are not laid out as" \
    ".clang-format says; 'git clang-format $(git rev-parse --short "$base")' lays them out" >&2
  exit 1
fi
echo "format-check: the lines changed since $(git rev-parse --short "$base") are laid out as .clang-format says" >&2
