#!/usr/bin/env bash
# Benchmarks of unattended runs on a large file.
#
#   bench/bench.sh [SIZE_MB]      (default 1024)
#
# Builds a Release build in build-bench (installing what is missing through
# scripts/setup.sh), makes a text file of SIZE_MB MiB in a temporary directory,
# prepares a qln.dat beside a copy of qln with a profile that copies that file, runs
# the profile unattended and prints its peak memory (maximum resident set size, from
# /usr/bin/time -v; Debian's `time` package is installed when missing). The file pass
# streams, so the peak must stay under 32 MB whatever the size; the script exits 1
# when it does not.
#
# Each job is a function; a further comparison adds a function and a line in main.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$here/build-bench"
size_mb=${1:-1024}
peak_limit_kb=$((32 * 1024))
work=""

install_time() {
  [ -x /usr/bin/time ] && return
  local sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update >&2
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends time >&2
}

build_release() {
  if ! cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null 2>&1; then
    "$here/scripts/setup.sh" "$build_dir" -DCMAKE_BUILD_TYPE=Release
  fi
  cmake --build "$build_dir" --target qln qln_benchdb >&2
}

# make_input FILE: SIZE_MB MiB of short text lines with LF ends.
make_input() {
  # yes ends by SIGPIPE when head has enough.
  { yes 'The quick brown fox jumps over the lazy dog; 0123456789 <p class="x">text</p>' || true; } |
    head -c "$((size_mb * 1024 * 1024))" >"$1"
}

# install_qln DIR PROFILE SOURCE TARGET: qln and a qln.dat holding the copy profile.
install_qln() {
  cp "$build_dir/qln" "$1/qln"
  "$build_dir/bench/qln_benchdb" "$1/qln.dat" "$2" "$3" "$4"
}

# run_measured REPORT COMMAND...: runs the command under /usr/bin/time -v, report to REPORT.
run_measured() {
  local report=$1
  shift
  /usr/bin/time -v -o "$report" "$@"
}

# measured REPORT FIELD: one field of the report, e.g. "Maximum resident set size (kbytes)".
measured() {
  sed -n "s/^[[:space:]]*$2: //p" "$1"
}

bench_copy_memory() {
  local input="$work/input.txt" output="$work/output.txt" report="$work/qln-copy.time"
  make_input "$input"
  install_qln "$work" Bench "$input" "$output"
  run_measured "$report" "$work/qln" /p:Bench "/l:$work/run.log"
  cmp -s "$input" "$output" || { echo "qln copy: the target differs from the source" >&2; return 1; }
  local peak
  peak=$(measured "$report" "Maximum resident set size (kbytes)")
  echo "qln copy of $size_mb MiB: $(measured "$report" "Elapsed (wall clock) time (h:mm:ss or m:ss)") wall," \
    "peak memory $peak kB (limit $peak_limit_kb kB)"
  [ "$peak" -lt "$peak_limit_kb" ] || { echo "qln copy: peak memory over the limit" >&2; return 1; }
}

main() {
  install_time
  build_release
  work=$(mktemp -d "${TMPDIR:-/tmp}/qln-bench-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  bench_copy_memory
}

main "$@"
