#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy says which checks; every finding fails) over the sources of
# src/, tools/ and bench/, all processors at once, on the build directory build-test (made
# by scripts/test.sh, configured here where it is missing); installs clang-tidy when it is
# missing. Exits 1 on any finding.
#
#   scripts/tidy.sh          every source file
#   scripts/tidy.sh REV      only the files changed since REV (a header counts for the
#                            sources of its stem), committed or not
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build_dir=$here/build-test
bash scripts/install-missing.sh clang-tidy >&2
[ -f "$build_dir/compile_commands.json" ] ||
  bash scripts/setup.sh "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DQLN_SANITIZE=ON -DQLN_TESTS=ON -DQLN_WERROR=ON

files=()
if [ $# -gt 0 ]; then
  while IFS= read -r changed; do
    for source in "${changed%.*}.cpp" "${changed%.*}"_*.cpp; do
      [ -f "$source" ] && files+=("$here/$source")
    done
  done < <(git diff --name-only "$1" -- 'src/*.cpp' 'src/*.h' 'tools/*.cpp' 'bench/*.cpp' | sort -u)
  [ ${#files[@]} -gt 0 ] || { echo "tidy: no source changed since $1" >&2; exit 0; }
else
  files=("$here/src/" "$here/tools/" "$here/bench/")
fi
# The compiler's own warnings are GCC's, under -Werror in the build; here only the checks speak.
regex=$(printf '%s|' "${files[@]}")
run-clang-tidy -p "$build_dir" -j "$(nproc)" -quiet -extra-arg=-w "^(${regex%|})" \
  >"$build_dir/tidy.log" 2>&1 || status=$?
grep -E '(warning|error):' "$build_dir/tidy.log" | sort -u || true
if [ "${status:-0}" -ne 0 ]; then
  echo "tidy: the findings above (all of clang-tidy's output: $build_dir/tidy.log)" >&2
  exit 1
fi
echo "tidy: no finding" >&2
