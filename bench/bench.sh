#!/usr/bin/env bash
# Benchmarks: Quillon's unattended runs against GNU sed (LC_ALL=C) and dd bs=64k.
#
#   bench/bench.sh [SIZE_MIB] [RUNS]      (defaults: 1024 and 5)
#
# Builds a Release qln in build-bench (scripts/setup.sh installs what is missing; the
# `time` package is installed when /usr/bin/time is missing), makes the corpora in a
# temporary directory (a SIZE_MIB MiB UTF-8 file with CR LF ends, a directory of 5,000
# files of about 10 KiB, a UTF-16 LE file with a byte order mark of SIZE_MIB * 200 / 1024
# MiB), prepares a qln.dat beside a copy of qln with one profile per job, and times every
# job RUNS times for each tool, the tools taking turns. It prints the median wall time, the throughput, the peak
# memory (maximum resident set size, from /usr/bin/time) and the ratios, checks that qln
# wrote exactly what sed wrote, and exits 1 when a target is missed or an output differs.
#
# Targets: job 1 at most half of sed's time and at most 5 times dd's; job 3 at most
# sed -i's time; every qln run under 32 MiB of memory. Job 3 runs at least 9 times.
#
# Each job is a function; a further comparison adds a function and a line in main.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$here/build-bench"
size_mb=${1:-1024}
runs=${2:-5}
utf16_mb=$((size_mb * 200 / 1024 > 0 ? size_mb * 200 / 1024 : 1))
dir_files=5000
dir_file_kb=10
peak_limit_kb=$((32 * 1024))

# The texts of the jobs; the sed expressions below spell them out, so they hold no
# character that is special to sed.
pattern=foo
replacement=FOO
begin_marker='<!-- begin block -->'
end_marker='<!-- end block -->'
appended=' [checked]'
sed_replace="s/$pattern/$replacement/"
sed_append="/^$begin_marker\r\$/,/^$end_marker\r\$/s/\r\$/$appended\r/"

work=""
failed=0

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
  cmake --build "$build_dir" --target qln qln_benchdb qln_benchcorpus >&2
}

corpus() {
  "$build_dir/bench/qln_benchcorpus" "$@" "$pattern" "$begin_marker" "$end_marker"
}

make_corpora() {
  echo "Making the corpora in $work ..." >&2
  corpus text "$work/text.txt" "$size_mb"
  corpus utf16 "$work/utf16.txt" "$utf16_mb"
  mkdir "$work/pages"
  corpus dir "$work/pages" "$dir_files" "$dir_file_kb"
}

# profile JOB NAME SOURCE TARGET [ARGUMENTS]: adds a profile for qln_benchdb's JOB.
profile() {
  local job=$1 name=$2
  shift 2
  "$build_dir/bench/qln_benchdb" "$work/qln/qln.dat" "$job" "$name" "$@"
}

install_qln() {
  mkdir "$work/qln"
  cp "$build_dir/qln" "$work/qln/qln"
  profile copy Copy "$work/text.txt" "$work/copy.qln"
  profile replace Replace "$work/text.txt" "$work/replace.qln" 1 "$pattern" "$replacement"
  profile append Append "$work/text.txt" "$work/append.qln" "$begin_marker" "$end_marker" "$appended"
  profile samefile Pages "$work/pages.qln/" - "$pattern" "$replacement"
  profile replace Utf16 "$work/utf16.txt" "$work/utf16.qln" 2 "$pattern" "$replacement"
}

# ---- measuring ----

declare -A wall peak

# measure KEY TARGET OUTPUT COMMAND...: removes TARGET, the file the run writes (a
# directory TARGET/ is made afresh as a copy of the pages, for a run that changes files
# in place), then runs COMMAND under /usr/bin/time with its standard output going to
# OUTPUT; adds its wall time (seconds) and peak memory (kB) to KEY's lists. Written
# files are flushed first, so that no run pays for the one before it. (No pause follows:
# on the virtual machine measured, memory freed with a removed output is handed back to
# the host within a second or two, and a run that then writes 1 GB pays for getting it
# back: dd took 0.28 to 0.85 s after a pause of one second, 0.27 to 0.29 s without.)
measure() {
  local key=$1 target=$2 output=$3
  shift 3
  rm -rf "$target"
  [[ $target != */ ]] || cp -r "$work/pages" "$target"
  sync
  local start=$EPOCHREALTIME
  if ! /usr/bin/time -f %M -o "$work/time.report" "$@" >"$output"; then
    echo "Failed: $*" >&2
    [ ! -f "$work/qln.log" ] || cat "$work/qln.log" >&2
    exit 1
  fi
  local end=$EPOCHREALTIME
  wall[$key]+="$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }') "
  peak[$key]+="$(tail -n 1 "$work/time.report") "
}

median() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
maximum() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -n | tail -n 1; }
minimum() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -n | head -n 1; }

# report KEY LABEL MIB: one line of a job's table: the median wall time, the fastest and
# the slowest run, the throughput of the median and the highest peak memory.
report() {
  awk -v l="$2" -v t="$(median "${wall[$1]}")" -v lo="$(minimum "${wall[$1]}")" -v hi="$(maximum "${wall[$1]}")" \
    -v mb="$3" -v p="$(maximum "${peak[$1]}")" \
    'BEGIN { printf "  %-10s %7.3f s (%.3f to %.3f) %6.0f MB/s %6.1f MB peak\n", l, t, lo, hi, mb * 1.048576 / t, p / 1024 }'
}

# ratio NAME KEY BASE_KEY LIMIT: prints KEY's median over BASE_KEY's; with a LIMIT, checks it.
ratio() {
  local r
  r=$(awk -v a="$(median "${wall[$2]}")" -v b="$(median "${wall[$3]}")" 'BEGIN { printf "%.2f", a / b }')
  if [ -z "${4:-}" ]; then
    echo "  $1 $r"
  elif awk -v r="$r" -v l="$4" 'BEGIN { exit !(r <= l) }'; then
    echo "  $1 $r (target at most $4) ok"
  else
    echo "  $1 $r (target at most $4) MISSED"
    failed=1
  fi
}

# against_fastest KEY BASE_KEY: KEY's median over BASE_KEY's fastest run, a figure that
# noise on the machine cannot flatter.
against_fastest() {
  awk -v a="$(median "${wall[$1]}")" -v b="$(minimum "${wall[$2]}")" \
    'BEGIN { printf "  qln / dd\x27s fastest run %.2f\n", a / b }'
}

check_peak() {
  local p
  p=$(maximum "${peak[$1]}")
  if [ "$p" -le "$peak_limit_kb" ]; then
    echo "  qln peak memory $p kB (limit $peak_limit_kb kB) ok"
  else
    echo "  qln peak memory $p kB (limit $peak_limit_kb kB) MISSED"
    failed=1
  fi
}

# same LABEL COMMAND...: runs a comparison; an output that differs fails the benchmark.
same() {
  local label=$1
  shift
  if "$@" >/dev/null; then
    echo "  $label: identical"
  else
    echo "  $label: DIFFERENT"
    failed=1
  fi
}

# The commands timed (/usr/bin/time runs programs, not shell functions).
# The commands timed (/usr/bin/time runs programs, not shell functions); set in main.
qln_exe=""
qln_log=""
sed_c=(env LC_ALL=C sed)
dd_to_out=()


# in_turns COUNT STEP...: COUNT rounds of the steps (shell functions), each round starting
# one step further on, so that no tool always runs right after the same other one.
in_turns() {
  local count=$1 i k step
  shift
  for ((i = 0; i < count; i++)); do
    for ((k = 0; k < $#; k++)); do
      step=$(((i + k) % $# + 1))
      "${!step}"
    done
  done
}

# Outputs are compared at the end of their job, then dropped to spare the disk.
drop_outputs() { rm -rf "$work"/*.qln "$work"/*.sed "$work/dd.out"; }

# ---- the jobs ----

# against_dd KEY PROFILE SOURCE MIB TITLE: qln's profile and dd on SOURCE.
against_dd() {
  local key=$1 profile=$2 source=$3 mib=$4 title=$5
  time_qln() { measure "$key.qln" "$work/$key.qln" /dev/null "$qln_exe" "/p:$profile" "$qln_log"; }
  time_dd() { measure "$key.dd" "$work/dd.out" /dev/null "${dd_to_out[@]}" "if=$source"; }
  in_turns "$runs" time_qln time_dd
  echo "$title ($runs runs of each tool)"
  report "$key.qln" qln "$mib"
  report "$key.dd" "dd bs=64k" "$mib"
  ratio "qln / dd " "$key.qln" "$key.dd"
  against_fastest "$key.qln" "$key.dd"
  check_peak "$key.qln"
}

# Copying unchanged: what the pass costs with no rule at work.
bench_copy() {
  against_dd copy Copy "$work/text.txt" "$size_mb" "Job 0: copy unchanged, $size_mb MiB UTF-8, CR LF"
  same "qln output and source" cmp "$work/text.txt" "$work/copy.qln"
  drop_outputs
}

# against_sed KEY PROFILE SED_EXPRESSION TITLE [SED_LIMIT DD_LIMIT]: qln's profile, sed
# and dd on the text file; qln's output must be sed's.
against_sed() {
  local key=$1 profile=$2 expression=$3 title=$4
  time_qln() { measure "$key.qln" "$work/$key.qln" /dev/null "$qln_exe" "/p:$profile" "$qln_log"; }
  time_sed() { measure "$key.sed" "$work/$key.sed" "$work/$key.sed" "${sed_c[@]}" "$expression" "$work/text.txt"; }
  time_dd() { measure "$key.dd" "$work/dd.out" /dev/null "${dd_to_out[@]}" "if=$work/text.txt"; }
  in_turns "$runs" time_qln time_sed time_dd
  echo "$title, $size_mb MiB UTF-8, CR LF ($runs runs of each tool)"
  report "$key.qln" qln "$size_mb"
  report "$key.sed" "sed" "$size_mb"
  report "$key.dd" "dd bs=64k" "$size_mb"
  ratio "qln / sed" "$key.qln" "$key.sed" "${5:-}"
  ratio "qln / dd " "$key.qln" "$key.dd" "${6:-}"
  against_fastest "$key.qln" "$key.dd"
  check_peak "$key.qln"
  same "qln output and sed output" cmp "$work/$key.qln" "$work/$key.sed"
  drop_outputs
}

bench_replace() {
  against_sed replace Replace "$sed_replace" \
    "Job 1: lines containing \"$pattern\", its first occurrence replaced by \"$replacement\"" 0.5 5
}

bench_append() {
  against_sed append Append "$sed_append" \
    "Job 2: \"$appended\" appended to every line from \"$begin_marker\" to \"$end_marker\""
}

bench_pages() {
  local total_mb
  # Both tools spend most of this job waiting on the file system's work for each
  # replaced file, which varies from run to run; its runs are short, so it takes more.
  local page_runs=$((runs < 9 ? 9 : runs))
  # The copies keep the names, so the list of files to hand to sed is known beforehand.
  local files=() f
  for f in "$work/pages"/*.txt; do files+=("$work/pages.sed/${f##*/}"); done
  time_qln() { measure pages.qln "$work/pages.qln/" /dev/null "$qln_exe" /p:Pages "$qln_log"; }
  time_sed() { measure pages.sed "$work/pages.sed/" /dev/null "${sed_c[@]}" -i "$sed_replace" "${files[@]}"; }
  in_turns "$page_runs" time_qln time_sed
  total_mb=$(du -sm --apparent-size "$work/pages" | cut -f1)
  echo "Job 3: the same replacement in $dir_files files of about $dir_file_kb KiB, each back into" \
    "itself ($page_runs runs of each tool)"
  report pages.qln qln "$total_mb"
  report pages.sed "sed -i" "$total_mb"
  ratio "qln / sed" pages.qln pages.sed 1
  check_peak pages.qln
  same "qln files and sed files" diff -r "$work/pages.qln" "$work/pages.sed"
  drop_outputs
}

# sed reads no UTF-16, so the check goes through UTF-8 (untimed).
utf16_as_sed_would() {
  iconv -f UTF-16LE -t UTF-8 "$work/utf16.qln" >"$work/utf16-qln.utf8"
  iconv -f UTF-16LE -t UTF-8 "$work/utf16.txt" | LC_ALL=C sed "$sed_replace" >"$work/utf16-sed.utf8"
  cmp "$work/utf16-qln.utf8" "$work/utf16-sed.utf8"
}

bench_utf16() {
  against_dd utf16 Utf16 "$work/utf16.txt" "$utf16_mb" \
    "Job 4: the same replacement in $utf16_mb MiB UTF-16 LE with a byte order mark"
  same "qln output and sed output (through UTF-8)" utf16_as_sed_would
  rm -f "$work"/utf16-*.utf8
  drop_outputs
}

main() {
  install_time
  build_release
  work=$(mktemp -d "${TMPDIR:-/tmp}/qln-bench-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  make_corpora
  install_qln
  qln_exe="$work/qln/qln"
  qln_log="/l:$work/qln.log"
  dd_to_out=(dd "of=$work/dd.out" bs=64k status=none)
  echo "qln $(git -C "$here" describe --always --dirty 2>/dev/null || echo '?'), GNU sed" \
    "$(sed --version | sed -n '1s/.* //p'), $(nproc) cores"
  echo "Wall time: the median of the runs (the fastest and the slowest in brackets); MB/s of the median."
  bench_copy
  bench_replace
  bench_append
  bench_pages
  bench_utf16
  [ "$failed" -eq 0 ] || echo "Some targets were missed or outputs differ." >&2
  return "$failed"
}

main "$@"
