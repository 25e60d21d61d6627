#!/usr/bin/env bash
# Benchmarks: Quillon's unattended runs against GNU sed (LC_ALL=C) and dd bs=64k.
#
#   bench/bench.sh [SIZE_MIB] [RUNS]      (defaults: 1024 and 5)
#   IPB_MIB=N bench/bench.sh ...          (the sample for instructions per byte, default 16)
#   JOBS="dense every" bench/bench.sh ... (only these jobs: startup copy replace append every
#                                          dense cyrillic ansi pages tree rules utf16 preview
#                                          densepreview oneline batch history everymatch
#                                          oneoffstartup oneoffbig oneofftree try, the default all)
#
# Builds a Release qln in build-bench (scripts/setup.sh installs what is missing; the
# `time` and `valgrind` packages are installed when missing), makes the corpora in a
# temporary directory (SIZE_MIB MiB each of UTF-8 text with CR LF ends, of the same with
# "foo" in about 45 % of the lines, of Russian text a third of whose words are Chinese or
# Japanese, and of German and French text in Windows-1252; a directory of 5,000 files of
# about 10 KiB; a tree of SIZE_MIB * 100,000 / 1024 pages of about 10 KiB in a hundredth as
# many folders, "foo" in every tenth page (made and removed by its job); a UTF-16 LE file with a byte order mark of SIZE_MIB * 200 / 1024 MiB; the
# batch job makes its own one-line files),
# prepares a qln.dat beside a copy of qln with one profile per job, and times every job
# RUNS times for each tool, the tools taking turns. It prints the median wall time, the
# throughput, the peak memory (maximum resident set size, from /usr/bin/time) and the
# ratios, checks that qln wrote exactly what sed wrote, and exits 1 when a target is
# missed or an output differs. It also prints the start-up time of qln on an empty file
# and, for every job, the instructions per input byte of qln and of sed: counted by perf
# where the machine lets it count, else by valgrind's callgrind on the first IPB_MIB MiB
# of the job's source (n/a when neither is there).
#
# The rules job walks a git working tree of 100,000 one-line files in 5,000 folders whose
# .gitignore leaves out a third of them, with the exclude "s013/" (qln_benchcorpus ruletree):
# qln's tree row honouring the ignore files, with a pattern that occurs nowhere (every file
# read, none written), against `rg --files -g '!s013/'` listing the same tree (ripgrep is
# installed when missing), warm cache, at most 1.5 times rg's time; the files qln took (its
# log's SOURCE lines) must be exactly those rg lists. ripgrep searching every file for the
# pattern, as qln reads every file, is shown beside it.
#
# Targets: every job on SIZE_MIB at most 0.25 times sed's time and at most 3 times dd's;
# job 3 at most 0.8 times sed -i's; job 11 (the tree) at most 0.5 times find | xargs sed
# -i's; every qln run at most 8 MiB of memory; start-up at most 10 ms and at most 1.2 times
# sed's on a file of one line (30 pairs, the median of their ratios); the batch of 8,000
# one-file profiles over files in one folder at most 12 times the batch of 1,000 (8 would be
# growth in step with the profiles), the batch of 16,000 at most 20 times it, and the window
# (offscreen) opening the largest and showing its list within 1 s; the
# preview of a change of few lines at most 1.2 times the run's time and at most 1 MB more
# memory than the run, the preview of the dense job at most 1.5 times its run's; the file
# that is one line taken with at most 16 MiB of memory; the Try pane showing the result on a
# sample of 10,000 lines within 100 ms of the key typed (offscreen), its wait after the last
# change included. Job 3 runs at least 9 times.
#
# The one-off jobs time qln --replace against sd 0.7 and GNU sed -i, each rewriting its own
# fresh copy in place, outputs compared: on one file of SIZE_MIB MiB where about 45 % of the
# lines hold "foo" (every match replaced, the literal and a regular expression; at most 1.0
# times sd's time), on the tree of job 11 (against ripgrep listing the files that hold the
# pattern for sd, as fastmod-style pipelines do, and find -exec sed -i; at most 0.5 times the
# faster peer), and the start-up on a file of one line (at most 1.2 times sd's).
#
# Every job but the history job runs with the run history off (QLN_HISTORY=off), as qln ran
# before it had one. The history job times job 3 with the history on against job 3 without
# (at most 1.15 times), the replacement of job 1 in same-file mode on one file of SIZE_MIB
# on the history's file system with and without (at most 1.05 times), and job 3 on a tmpfs
# (/dev/shm), whose old contents the history must copy to its own file system, with and
# without (shown, no target). The history lies in the work directory, beside the copy of qln.
#
# The every-match job replaces every match of a literal in the dense corpus against
# sed 's///g' (at most 0.3 times its time) and sd -s (at most 1.0), of a regular expression
# with two groups in lines with e-mail addresses against perl -pe 's///g' (at most 0.3) and
# sd (at most 1.0), and of a Russian word with letter case ignored against perl -CSD -Mutf8
# -pe 's///gi' (shown); sd is installed when missing. Every output must be the peers'.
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
tree_files=$((size_mb * 100000 / 1024 > 100 ? size_mb * 100000 / 1024 : 100))
tree_folders=$((tree_files / 100))
ipb_mb=${IPB_MIB:-16}
peak_limit_kb=$((8 * 1024))
startup_limit_ms=10
startup_runs=30
startup_ratio_limit=1.2
# The batches of the batch job, the first the one the others are held to, each with the
# most times the first's time it may take.
batch_sizes=(1000 8000 16000)
batch_ratio_limits=(1 12 20)

# The texts of the jobs; the sed expressions below spell them out, so they hold no
# character that is special to sed.
pattern=foo
replacement=FOO
begin_marker='<!-- begin block -->'
end_marker='<!-- end block -->'
appended=' [checked]'
# In the begin markers alone: a change of few lines.
few_pattern='begin block'
few_replacement='BEGIN BLOCK'
sed_replace="s/$pattern/$replacement/"
sed_append="/^$begin_marker\r\$/,/^$end_marker\r\$/s/\r\$/$appended\r/"
sed_append_all="s/\r\$/$appended\r/"
# Russian in UTF-8, and German in Windows-1252 (sed gets the code page's bytes).
cyrillic_pattern=мир
cyrillic_replacement=МИР
ansi_pattern=für
ansi_replacement=FÜR
sed_cyrillic="s/$cyrillic_pattern/$cyrillic_replacement/"
sed_ansi=$'s/f\xFCr/F\xDCR/'
# Every match: a literal, an expression with two groups, a Russian word in either case.
every_regex='([a-z]+)@([a-z]+)\.com'
every_regex_replacement='$2 at $1'

work=""
failed=0

install_tools() {
  local missing=()
  [ -x /usr/bin/time ] || missing+=(time)
  command -v valgrind >/dev/null || missing+=(valgrind)
  command -v rg >/dev/null || missing+=(ripgrep)
  command -v sd >/dev/null || missing+=(sd)
  [ ${#missing[@]} -eq 0 ] || bash "$here/scripts/install-missing.sh" "${missing[@]}" >&2 ||
    echo "Could not install ${missing[*]}." >&2
}

build_release() {
  if ! cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null 2>&1; then
    "$here/scripts/setup.sh" "$build_dir" -DCMAKE_BUILD_TYPE=Release
  fi
  cmake --build "$build_dir" --target qln qln_benchdb qln_benchcorpus qln_benchwindow qln_benchpattern \
    qln_benchtry >&2
}

# corpus KIND FILE|DIR ... [PATTERN]: qln_benchcorpus with the markers (and "foo" unless told).
corpus() {
  local kind=$1 to=$2 size=$3 wanted=${4:-$pattern}
  if [ "$kind" = dir ]; then
    "$build_dir/bench/qln_benchcorpus" dir "$to" "$size" "$4" "$pattern" "$begin_marker" "$end_marker"
  else
    "$build_dir/bench/qln_benchcorpus" "$kind" "$to" "$size" "$wanted" "$begin_marker" "$end_marker"
  fi
}

# The dense, Russian and ANSI corpora are made by their jobs and removed after them.
make_corpora() {
  echo "Making the corpora in $work ..." >&2
  corpus text "$work/text.txt" "$size_mb"
  corpus utf16 "$work/utf16.txt" "$utf16_mb"
  mkdir "$work/pages"
  corpus dir "$work/pages" "$dir_files" "$dir_file_kb"
  : >"$work/empty.txt"
}

# profile DIRECTORY JOB NAME SOURCE TARGET [ARGUMENTS]: adds a profile for qln_benchdb's
# JOB to the qln.dat in DIRECTORY.
profile() {
  local dir=$1 job=$2 name=$3
  shift 3
  "$build_dir/bench/qln_benchdb" "$dir/qln.dat" "$job" "$name" "$@"
}

# profiles DIRECTORY SOURCE_OF_EACH: the profiles of the jobs on one file each; a function
# SOURCE_OF_EACH KEY gives the file a job reads, its output goes beside it.
profiles() {
  local dir=$1 source_of=$2 k
  k=copy && profile "$dir" copy Copy "$($source_of $k)" "$work/$k.qln"
  k=replace && profile "$dir" replace Replace "$($source_of $k)" "$work/$k.qln" 1 "$pattern" "$replacement"
  k=append && profile "$dir" append Append "$($source_of $k)" "$work/$k.qln" "$begin_marker" "$end_marker" "$appended"
  k=utf16 && profile "$dir" replace Utf16 "$($source_of $k)" "$work/$k.qln" 2 "$pattern" "$replacement"
  k=dense && profile "$dir" replace Dense "$($source_of $k)" "$work/$k.qln" 1 "$pattern" "$replacement"
  k=every && profile "$dir" appendall Every "$($source_of $k)" "$work/$k.qln" "$appended"
  k=cyrillic && profile "$dir" replace Cyrillic "$($source_of $k)" "$work/$k.qln" 1 "$cyrillic_pattern" \
    "$cyrillic_replacement"
  k=ansi && profile "$dir" replace Ansi "$($source_of $k)" "$work/$k.qln" 0 "$ansi_pattern" "$ansi_replacement"
  k=everyliteral && profile "$dir" everymatch EveryLiteral "$($source_of $k)" "$work/$k.qln" 1 "$pattern" \
    "$replacement" literal
  k=everyregex && profile "$dir" everymatch EveryRegex "$($source_of $k)" "$work/$k.qln" 1 "$every_regex" \
    "$every_regex_replacement" regex
  k=everycase && profile "$dir" everymatch EveryCase "$($source_of $k)" "$work/$k.qln" 1 "$cyrillic_pattern" \
    "$cyrillic_replacement" icase
  # A change of the few marker lines, run, and previewed into a target that is there, so
  # that the preview shows those lines, not a whole new file.
  k=preview && profile "$dir" replace Few "$($source_of $k)" "$work/few.qln" 1 "$few_pattern" "$few_replacement"
  k=preview && profile "$dir" replace Preview "$($source_of $k)" "$work/preview.target" 1 "$few_pattern" \
    "$few_replacement"
}

# Where each job reads: its corpus; the sample qln of the instruction counts reads one file.
source_of() {
  case $1 in
    copy | replace | append | every | preview) echo "$work/text.txt" ;;
    *) echo "$work/$1.txt" ;;
  esac
}
sample_source() { echo "$work/sample.txt"; }

install_qln() {
  mkdir "$work/qln" "$work/qln-sample"
  cp "$build_dir/qln" "$work/qln/qln"
  cp "$build_dir/qln" "$work/qln-sample/qln"
  profiles "$work/qln" source_of
  profile "$work/qln" samefile Pages "$work/pages.qln/" - "$pattern" "$replacement"
  profile "$work/qln" copy Empty "$work/empty.txt" "$work/empty.qln"
  profile "$work/qln" replace Start "$work/start.txt" "$work/start.qln" 1 "$pattern" "$replacement"
  profiles "$work/qln-sample" sample_source
}

# ---- measuring ----

declare -A wall peak
warm=""  # the file the runs being measured read

# measure KEY TARGET OUTPUT COMMAND...: removes TARGET, the file the run writes (a
# directory TARGET/ is made afresh as a copy of $fresh_from: the pages, for a run that
# changes files in place), then runs COMMAND under /usr/bin/time with its standard output going to
# OUTPUT; adds its wall time (seconds) and peak memory (kB) to KEY's lists. Written
# files are flushed first, so that no run pays for the one before it. (No pause follows:
# on the virtual machine measured, memory freed with a removed output is handed back to
# the host within a second or two, and a run that then writes 1 GB pays for getting it
# back: dd took 0.28 to 0.85 s after a pause of one second, 0.27 to 0.29 s without.)
measure() {
  local key=$1 target=$2 output=$3
  shift 3
  rm -rf "$target"
  [[ $target != */ ]] || cp -r "$fresh_from" "$target"
  sync
  # The source is read into the page cache again: the virtual machine measured reclaims
  # memory it thinks cold (DAMON), so that now and then a run would read from the disk.
  [ -z "$warm" ] || cat "$warm" >/dev/null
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

# report KEY LABEL MIB [UNIT]: one line of a job's table: the median wall time, the fastest
# and the slowest run, the throughput of the median (MIB MiB, or MIB of UNIT when given)
# and the highest peak memory.
report() {
  awk -v l="$2" -v t="$(median "${wall[$1]}")" -v lo="$(minimum "${wall[$1]}")" -v hi="$(maximum "${wall[$1]}")" \
    -v n="$3" -v unit="${4:-MB}" -v p="$(maximum "${peak[$1]}")" \
    'BEGIN { if (unit == "MB") n *= 1.048576
             printf "  %-10s %7.3f s (%.3f to %.3f) %6.0f %s/s %6.1f MB peak\n", l, t, lo, hi, n / t, unit, p / 1024 }'
}

# within LINE VALUE LIMIT: prints LINE and whether VALUE is at most LIMIT (a miss fails the run).
within() {
  if awk -v v="$2" -v l="$3" 'BEGIN { exit !(v <= l) }'; then
    echo "$1 ok"
  else
    echo "$1 MISSED"
    failed=1
  fi
}

# ratio NAME KEY BASE_KEY LIMIT: prints KEY's median over BASE_KEY's; with a LIMIT, checks it.
ratio() {
  local r
  r=$(awk -v a="$(median "${wall[$2]}")" -v b="$(median "${wall[$3]}")" 'BEGIN { printf "%.2f", a / b }')
  if [ -z "${4:-}" ]; then
    echo "  $1 $r"
  else
    within "  $1 $r (target at most $4)" "$r" "$4"
  fi
}

# against_fastest KEY BASE_KEY: KEY's median over BASE_KEY's fastest run, a figure that
# noise on the machine cannot flatter.
against_fastest() {
  awk -v a="$(median "${wall[$1]}")" -v b="$(minimum "${wall[$2]}")" \
    'BEGIN { printf "  qln / dd\x27s fastest run %.2f\n", a / b }'
}

# ---- start-up and instructions per byte ----

counter=""  # perf, callgrind or nothing
startup_instructions=0  # of qln on an empty file, left out of a count on a sample

choose_counter() {
  if perf stat -x, -e instructions:u true 2>&1 >/dev/null | grep -q '^[0-9]'; then
    counter=perf
  elif command -v valgrind >/dev/null; then
    counter=callgrind
  fi
}

# instructions COMMAND...: the instructions the command runs in user mode (its output
# thrown away), or nothing when the machine cannot count them.
instructions() {
  case $counter in
    perf) perf stat -x, -e instructions:u "$@" 2>&1 >/dev/null | awk -F, '/instructions/ { print $1 }' ;;
    callgrind)
      # Children traced: sed is started through env.
      valgrind --tool=callgrind --trace-children=yes --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        awk '/Collected :/ { n += $NF; seen = 1 } END { if (seen) print n }' ;;
  esac
}

# per_byte COUNT BYTES: COUNT / BYTES with two decimals, or n/a without a count.
per_byte() { if [ -n "$1" ]; then awk -v c="$1" -v b="$2" 'BEGIN { printf "%.2f", c / b }'; else echo n/a; fi; }

# instructions_per_byte PROFILE SOURCE SED_EXPRESSION: qln's (and sed's, given an
# expression) instructions per byte of SOURCE: on the whole of it with perf, on its first
# IPB_MIB MiB with callgrind, which runs some fifty times slower; there qln's start-up,
# which would weigh on so few bytes, is left out.
instructions_per_byte() {
  local profile=$1 source=$2 expression=${3:-} qln_dir=$work/qln bytes qln_count sed_count=""
  if [ "$counter" = callgrind ]; then
    head -c "$((ipb_mb * 1024 * 1024))" "$source" >"$work/sample.txt"
    source=$work/sample.txt
    qln_dir=$work/qln-sample
  fi
  bytes=$(stat -c %s "$source")
  qln_count=$(instructions "$qln_dir/qln" "/p:$profile" "/l:$work/ipb.log")
  [ -z "$qln_count" ] || [ "$counter" != callgrind ] || qln_count=$((qln_count - startup_instructions))
  [ -z "$expression" ] || sed_count=$(instructions "${sed_c[@]}" "$expression" "$source")
  rm -rf "$work/sample.txt" "$work"/*.qln
  local how=${counter:-no counter}
  [ "$counter" != callgrind ] || how="callgrind, the first $ipb_mb MiB, qln's start-up left out"
  echo -n "  instructions per input byte ($how): qln $(per_byte "$qln_count" "$bytes")"
  if [ -n "$expression" ]; then echo ", sed $(per_byte "$sed_count" "$bytes")"; else echo; fi
}

# elapsed_ms START END: the milliseconds between two readings of EPOCHREALTIME.
elapsed_ms() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.3f", (e - s) * 1000 }'; }

# Start-up: qln replacing the pattern in a file of one line, against sed doing the same,
# side by side (each pair in turn in the other order), timed without /usr/bin/time in
# between; the ratio is the median of the pairs' ratios. The instructions are qln's copy of
# an empty file (left out of the counts on a sample).
bench_startup() {
  local i a b c qln_times="" sed_times="" ratios="" q s
  printf 'one line with %s in it\r\n' "$pattern" >"$work/start.txt"
  run_qln() { "$qln_exe" /p:Start "$qln_log" || { echo "Failed: qln /p:Start" >&2; exit 1; }; }
  run_sed() { LC_ALL=C sed "$sed_replace" "$work/start.txt" >"$work/start.sed"; }
  for ((i = 0; i < startup_runs; i++)); do
    a=$EPOCHREALTIME
    if ((i % 2 == 0)); then run_qln; else run_sed; fi
    b=$EPOCHREALTIME
    if ((i % 2 == 0)); then run_sed; else run_qln; fi
    c=$EPOCHREALTIME
    if ((i % 2 == 0)); then q=$(elapsed_ms "$a" "$b") s=$(elapsed_ms "$b" "$c"); else s=$(elapsed_ms "$a" "$b") q=$(elapsed_ms "$b" "$c"); fi
    qln_times+="$q " sed_times+="$s "
    ratios+="$(awk -v q="$q" -v s="$s" 'BEGIN { printf "%.3f", q / s }') "
  done
  same "qln output and sed output" cmp "$work/start.qln" "$work/start.sed"
  rm -f "$work"/start.*
  local ms count
  ms=$(median "$qln_times")
  count=$(instructions "$qln_exe" /p:Empty "$qln_log")
  startup_instructions=${count:-0}
  echo "Start-up: qln and sed replacing \"$pattern\" in a file of one line, side by side ($startup_runs pairs)"
  within "  qln median $ms ms (target at most $startup_limit_ms ms), sed $(median "$sed_times") ms" "$ms" \
    "$startup_limit_ms"
  within "  median of the paired ratios qln / sed $(median "$ratios") (target at most $startup_ratio_limit)" \
    "$(median "$ratios")" "$startup_ratio_limit"
  echo "  instructions of qln copying an empty file: ${count:-n/a}"
}

check_peak() {
  local p
  p=$(maximum "${peak[$1]}")
  within "  qln peak memory $p kB (limit $peak_limit_kb kB)" "$p" "$peak_limit_kb"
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

# The commands timed (/usr/bin/time runs programs, not shell functions); set in main.
fresh_from=""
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

# against_dd KEY PROFILE SOURCE MIB TITLE [DD_LIMIT]: qln's profile and dd on SOURCE.
against_dd() {
  local key=$1 profile=$2 source=$3 mib=$4 title=$5
  warm=$source
  time_qln() { measure "$key.qln" "$work/$key.qln" /dev/null "$qln_exe" "/p:$profile" "$qln_log"; }
  time_dd() { measure "$key.dd" "$work/dd.out" /dev/null "${dd_to_out[@]}" "if=$source"; }
  in_turns "$runs" time_qln time_dd
  echo "$title ($runs runs of each tool)"
  report "$key.qln" qln "$mib"
  report "$key.dd" "dd bs=64k" "$mib"
  ratio "qln / dd " "$key.qln" "$key.dd" "${6:-}"
  against_fastest "$key.qln" "$key.dd"
  check_peak "$key.qln"
}

# Copying unchanged: what the pass costs with no rule at work.
bench_copy() {
  against_dd copy Copy "$work/text.txt" "$size_mb" "Job 0: copy unchanged, $size_mb MiB UTF-8, CR LF" 3
  same "qln output and source" cmp "$work/text.txt" "$work/copy.qln"
  drop_outputs
  instructions_per_byte Copy "$work/text.txt"
}

# against_sed KEY PROFILE SED_EXPRESSION TITLE: qln's profile, sed and dd on the job's
# source; qln's output must be sed's.
against_sed() {
  local key=$1 profile=$2 expression=$3 title=$4 source
  source=$(source_of "$key")
  warm=$source
  time_qln() { measure "$key.qln" "$work/$key.qln" /dev/null "$qln_exe" "/p:$profile" "$qln_log"; }
  time_sed() { measure "$key.sed" "$work/$key.sed" "$work/$key.sed" "${sed_c[@]}" "$expression" "$source"; }
  time_dd() { measure "$key.dd" "$work/dd.out" /dev/null "${dd_to_out[@]}" "if=$source"; }
  in_turns "$runs" time_qln time_sed time_dd
  echo "$title, $size_mb MiB ($runs runs of each tool)"
  report "$key.qln" qln "$size_mb"
  report "$key.sed" "sed" "$size_mb"
  report "$key.dd" "dd bs=64k" "$size_mb"
  ratio "qln / sed" "$key.qln" "$key.sed" 0.25
  ratio "qln / dd " "$key.qln" "$key.dd" 3
  against_fastest "$key.qln" "$key.dd"
  check_peak "$key.qln"
  same "qln output and sed output" cmp "$work/$key.qln" "$work/$key.sed"
  drop_outputs
  instructions_per_byte "$profile" "$source" "$expression"
}

bench_replace() {
  against_sed replace Replace "$sed_replace" \
    "Job 1: lines containing \"$pattern\", its first occurrence replaced by \"$replacement\", UTF-8, CR LF"
}

bench_append() {
  against_sed append Append "$sed_append" \
    "Job 2: \"$appended\" appended to every line from \"$begin_marker\" to \"$end_marker\", UTF-8, CR LF"
}

# own_corpus KIND KEY PATTERN JOB...: makes the job's corpus, runs the job, removes the corpus.
own_corpus() {
  local kind=$1 key=$2 wanted=$3
  shift 3
  echo "Making the $kind corpus ..." >&2
  corpus "$kind" "$work/$key.txt" "$size_mb" "$wanted"
  "$@"
  rm -f "$work/$key.txt"
}

bench_dense() {
  own_corpus dense dense "$pattern" against_sed dense Dense "$sed_replace" \
    "Job 5: as job 1 where about 45 % of the lines hold \"$pattern\", UTF-8, CR LF"
}

bench_every() {
  against_sed every Every "$sed_append_all" "Job 6: \"$appended\" appended to every line, UTF-8, CR LF"
}

bench_cyrillic() {
  own_corpus cyrillic cyrillic "$cyrillic_pattern" against_sed cyrillic Cyrillic "$sed_cyrillic" \
    "Job 7: \"$cyrillic_pattern\" replaced by \"$cyrillic_replacement\" in Russian UTF-8 text with Chinese and Japanese"
}

bench_ansi() {
  own_corpus ansi ansi "$ansi_pattern" against_sed ansi Ansi "$sed_ansi" \
    "Job 8: \"$ansi_pattern\" replaced by \"$ansi_replacement\" in German and French text, ANSI (Windows-1252)"
}

# The peers of the every-match job, each reading the source named last (sd on standard
# input: given a file, it changes it in place), and the most times a peer's time qln may take.
peer_sed=(env LC_ALL=C sed "s/$pattern/$replacement/g")
peer_sdliteral=(sh -c 'exec sd -s "$1" "$2" <"$3"' sd "$pattern" "$replacement")
peer_perl=(perl -pe "s/$every_regex/\$2 at \$1/g")
peer_sdregex=(sh -c 'exec sd "$1" "$2" <"$3"' sd "$every_regex" "$every_regex_replacement")
peer_perlcase=(perl -CSD -Mutf8 -pe "s/$cyrillic_pattern/$cyrillic_replacement/gi")
declare -A peer_limit=([sed]=0.3 [sdliteral]=1.0 [perl]=0.3 [sdregex]=1.0)

# against_peers KEY PROFILE TITLE PEER...: qln's profile and each peer (peer_PEER) on the
# job's source, in turns; qln's output must be each peer's.
against_peers() {
  local key=$1 profile=$2 title=$3 source p
  shift 3
  source=$(source_of "$key")
  warm=$source
  time_qln() { measure "$key.qln" "$work/$key.qln" /dev/null "$qln_exe" "/p:$profile" "$qln_log"; }
  local steps=(time_qln)
  for p in "$@"; do
    eval "time_$p() { measure $key.$p \"\$work/$key.$p\" \"\$work/$key.$p\" \"\${peer_$p[@]}\" \"$source\"; }"
    steps+=("time_$p")
  done
  in_turns "$runs" "${steps[@]}"
  echo "$title, $size_mb MiB ($runs runs of each tool)"
  report "$key.qln" qln "$size_mb"
  for p in "$@"; do report "$key.$p" "$p" "$size_mb"; done
  for p in "$@"; do ratio "qln / $p" "$key.qln" "$key.$p" "${peer_limit[$p]:-}"; done
  check_peak "$key.qln"
  for p in "$@"; do same "qln output and $p output" cmp "$work/$key.qln" "$work/$key.$p"; done
  rm -f "$work/$key.qln"
  for p in "$@"; do rm -f "$work/$key.$p"; done
  instructions_per_byte "$profile" "$source"
}

# pattern_corpus KEY [russian]: the matcher bench's text (words, "foo" and e-mail
# addresses in most lines, CR LF ends; or Russian in either case) as the job's source.
pattern_corpus() {
  echo "Making the ${2:-English} text of the pattern bench ..." >&2
  "$build_dir/bench/qln_benchpattern" --write "$work/$1.txt" "$size_mb" ${2:+"$2"}
}

bench_everymatch() {
  own_corpus dense everyliteral "$pattern" against_peers everyliteral EveryLiteral \
    "Job 12: every \"$pattern\" replaced by \"$replacement\" where about 45 % of the lines hold it, UTF-8, CR LF" \
    sed sdliteral
  pattern_corpus everyregex
  against_peers everyregex EveryRegex \
    "Job 13: every match of $every_regex replaced by $every_regex_replacement, UTF-8, CR LF" perl sdregex
  rm -f "$work/everyregex.txt"
  pattern_corpus everycase russian
  against_peers everycase EveryCase \
    "Job 14: every \"$cyrillic_pattern\" in either case replaced by \"$cyrillic_replacement\", Russian UTF-8" perlcase
  rm -f "$work/everycase.txt"
}

bench_pages() {
  # Both tools spend most of this job waiting on the file system's work for each
  # replaced file, which varies from run to run; its runs are short, so it takes more.
  local page_runs=$((runs < 9 ? 9 : runs))
  warm=""
  # The copies keep the names, so the list of files to hand to sed is known beforehand.
  local files=() f
  for f in "$work/pages"/*.txt; do files+=("$work/pages.sed/${f##*/}"); done
  time_qln() { measure pages.qln "$work/pages.qln/" /dev/null "$qln_exe" /p:Pages "$qln_log"; }
  time_sed() { measure pages.sed "$work/pages.sed/" /dev/null "${sed_c[@]}" -i "$sed_replace" "${files[@]}"; }
  in_turns "$page_runs" time_qln time_sed
  in_place_report pages "sed -i" 0.8 "Job 3: the same replacement in $dir_files files of about $dir_file_kb KiB," \
    "each back into itself ($page_runs runs of each tool)"
  drop_outputs
}

# with_history KEY TARGET PROFILE: one run of PROFILE with the run history on, into TARGET/.
# without_history KEY TARGET PROFILE: the same with the history off.
with_history() { measure "$1" "$2" /dev/null env -u QLN_HISTORY "$qln_exe" "/p:$3" "$qln_log"; }
without_history() { measure "$1" "$2" /dev/null "$qln_exe" "/p:$3" "$qln_log"; }

# history_pair KEY TARGET PROFILE RUNS LIMIT TITLE...: PROFILE into TARGET/ (made afresh from
# $fresh_from) with the history and without, RUNS times each in turns; the ratio, held to
# LIMIT where one is given, and the check that the history changes nothing in the files.
history_pair() {
  local key=$1 target=$2 name=$3 count=$4 limit=$5 total_mb
  shift 5
  rm -rf "$work/qln/history"
  # Each run's files are moved aside (one rename, after the timing): the last of each kind
  # are compared.
  set_aside() { rm -rf "${target%/}.$1" && mv "$target" "${target%/}.$1"; }
  time_on() { with_history "$key.on" "$target" "$name" && set_aside on; }
  time_off() { without_history "$key.off" "$target" "$name" && set_aside off; }
  in_turns "$count" time_on time_off
  total_mb=$(du -sm --apparent-size "$fresh_from" | cut -f1)
  echo "$*"
  report "$key.on" "history" "$total_mb"
  report "$key.off" "no history" "$total_mb"
  ratio "with / without history" "$key.on" "$key.off" "$limit"
  check_peak "$key.on"
  echo "  history kept: $(du -sm "$work/qln/history" | cut -f1) MiB in $(find "$work/qln/history" -type f | wc -l) files"
  same "files with and without the history" diff -r "${target%/}.on" "${target%/}.off"
  if diff -rq "$fresh_from" "${target%/}.off" >/dev/null; then
    echo "  the runs changed no file: nothing was measured"
    failed=1
  fi
  rm -rf "$target" "${target%/}.on" "${target%/}.off" "$work/qln/history"
}

bench_history() {
  local page_runs=$((runs < 9 ? 9 : runs)) shm
  warm=""
  fresh_from=$work/pages
  history_pair pages "$work/pages.qln/" Pages "$page_runs" 1.15 \
    "History A: job 3 ($dir_files files of about $dir_file_kb KiB, each back into itself) with the run history and without"
  mkdir "$work/big"
  cp "$work/text.txt" "$work/big/text.txt"
  fresh_from=$work/big
  warm=$work/big/text.txt
  profile "$work/qln" samefile Big "$work/big.qln/" - "$pattern" "$replacement"
  history_pair big "$work/big.qln/" Big "$runs" 1.05 \
    "History B: job 1's replacement on $size_mb MiB back into the file itself, on the history's file system"
  rm -rf "$work/big"
  warm=""
  if shm=$(mktemp -d /dev/shm/qln-bench-XXXXXX 2>/dev/null); then
    fresh_from=$work/pages
    profile "$work/qln" samefile ShmPages "$shm/pages/" - "$pattern" "$replacement"
    history_pair shm "$shm/pages/" ShmPages "$page_runs" "" \
      "History C: job 3 on a tmpfs, its old contents copied to the history's file system"
    rm -rf "$shm"
  else
    echo "History C: no tmpfs at /dev/shm, the copy across file systems is not measured"
  fi
  fresh_from=$work/pages
}

# in_place_report KEY SED_LABEL LIMIT TITLE...: the times of a job whose tools rewrite the
# files of the directory KEY in place (copies KEY.qln and KEY.sed), the ratio qln / sed held
# to LIMIT, and the check that qln's files are sed's.
in_place_report() {
  local key=$1 label=$2 limit=$3 total_mb
  shift 3
  total_mb=$(du -sm --apparent-size "$work/$key" | cut -f1)
  echo "$*"
  report "$key.qln" qln "$total_mb"
  report "$key.sed" "$label" "$total_mb"
  ratio "qln / $label" "$key.qln" "$key.sed" "$limit"
  check_peak "$key.qln"
  same "qln files and sed files" diff -r "$work/$key.qln" "$work/$key.sed"
}

# A tree of pages where a tenth hold the pattern, each back into itself: qln's row with
# subfolders against find handing the pages to sed -i, which rewrites every page.
bench_tree() {
  local tree_runs=$((runs < 3 ? 3 : runs)) fresh_from=$work/tree
  echo "Making the tree of pages ..." >&2
  mkdir "$work/tree"
  "$build_dir/bench/qln_benchcorpus" tree "$work/tree" "$tree_files" "$dir_file_kb" "$tree_folders" "$pattern" \
    "$begin_marker" "$end_marker"
  profile "$work/qln" tree Tree "$work/tree.qln/" - "$pattern" "$replacement"
  warm=""
  time_qln() { measure tree.qln "$work/tree.qln/" /dev/null "$qln_exe" /p:Tree "$qln_log"; }
  time_sed() {
    measure tree.sed "$work/tree.sed/" /dev/null bash -c \
      'find "$1" -name "*.html" -print0 | LC_ALL=C xargs -0 sed -i "$2"' find-sed "$work/tree.sed" "$sed_replace"
  }
  in_turns "$tree_runs" time_qln time_sed
  in_place_report tree "find | sed -i" 0.5 "Job 11: the same replacement in a tree of $tree_files pages of about" \
    "$dir_file_kb KiB in $tree_folders folders, \"$pattern\" in a tenth of them, each back into itself" \
    "($tree_runs runs of each tool)"
  rm -rf "$work"/tree*
}

# A tree row's rules: qln reading every file its ignore files and exclude leave in (none
# changes) against ripgrep listing them.
bench_rules() {
  local rules_runs=$((runs < 5 ? 5 : runs)) tree=$work/ruletree
  echo "Making the tree of the rules ..." >&2
  "$build_dir/bench/qln_benchcorpus" ruletree "$tree"
  profile "$work/qln" rules Rules "$tree/" - "occurs nowhere" "never" "s013/"
  warm=""
  time_qln() { measure rules.qln "$work/rules.none" /dev/null "$qln_exe" /p:Rules "$qln_log"; }
  time_rg() { measure rules.rg "$work/rules.none" "$work/rules.rg" rg --files -g '!s013/' "$tree"; }
  # ripgrep reading every file for the pattern, as qln does (it finds nothing: status 1).
  time_rg_search() {
    measure rules.search "$work/rules.none" /dev/null bash -c 'rg -F -g "!s013/" -- "$1" "$2" || [ $? -eq 1 ]' \
      rg-search "occurs nowhere" "$tree"
  }
  in_turns "$rules_runs" time_qln time_rg time_rg_search
  local taken
  taken=$(grep -c '^SOURCE: ' "$work/qln.log" || true)
  echo "Job 12: a tree row over $taken of $(find "$tree" -type f ! -name .gitignore | wc -l) files in" \
    "$(find "$tree" -mindepth 1 -type d ! -path '*/.git*' | wc -l) folders, its .gitignore and the exclude s013/" \
    "honoured, a pattern that occurs nowhere, against rg --files with the same rules ($rules_runs runs of each tool)"
  report rules.qln qln "$taken" files
  report rules.rg "rg --files" "$taken" files
  report rules.search "rg search" "$taken" files
  ratio "qln / rg --files" rules.qln rules.rg 1.5
  ratio "qln / rg reading every file for the pattern" rules.qln rules.search
  same "files taken and files rg lists" cmp <(sed -n 's/^SOURCE: \(.*\)\r$/\1/p' "$work/qln.log" | sort) <(sort "$work/rules.rg")
  rm -rf "$tree" "$work"/rules.*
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
  instructions_per_byte Utf16 "$work/utf16.txt"
}

# The preview (qln --preview, a diff on standard output) of a change of the few marker
# lines, against the run of the same change: the same pass, nothing written but the diff.
bench_preview() {
  local p_run p_preview
  : >"$work/preview.target"
  warm=$work/text.txt
  time_run() { measure preview.run "$work/few.qln" /dev/null "$qln_exe" /p:Few "$qln_log"; }
  time_preview() { measure preview.preview "$work/preview.none" "$work/preview.diff" "$qln_exe" --preview /p:Preview; }
  in_turns "$runs" time_run time_preview
  echo "Job 10: \"$few_pattern\" replaced by \"$few_replacement\" in the marker lines, UTF-8, CR LF, run and" \
    "previewed, $size_mb MiB ($runs runs of each)"
  report preview.run "qln run" "$size_mb"
  report preview.preview "preview" "$size_mb"
  ratio "preview / run" preview.preview preview.run 1.2
  p_run=$(maximum "${peak[preview.run]}")
  p_preview=$(maximum "${peak[preview.preview]}")
  within "  preview peak memory $p_preview kB, the run's $p_run kB (at most 1024 kB more)" \
    "$((p_preview - p_run))" 1024
  same "the preview's diff names the target" grep -q "^+++ $work/preview.target\$" "$work/preview.diff"
  [ ! -s "$work/preview.target" ] || { echo "  the preview wrote its target: WRONG"; failed=1; }
  rm -f "$work"/preview.*
  drop_outputs
}

# The preview of the dense job (its diff to /dev/null, into a target that is not there)
# against its run: a diff of nearly every second line, made as the pass goes.
bench_densepreview() {
  echo "Making the dense corpus ..." >&2
  corpus dense "$work/dense.txt" "$size_mb"
  warm=$work/dense.txt
  time_run() { measure densepreview.run "$work/dense.qln" /dev/null "$qln_exe" /p:Dense "$qln_log"; }
  time_preview() {
    measure densepreview.preview "$work/dense.qln" /dev/null "$qln_exe" --preview /p:Dense
  }
  in_turns "$runs" time_run time_preview
  echo "Job 12: job 5 (about 45 % of the lines change) run and previewed (the diff to /dev/null)," \
    "$size_mb MiB ($runs runs of each)"
  report densepreview.run "qln run" "$size_mb"
  report densepreview.preview "preview" "$size_mb"
  ratio "preview / run" densepreview.preview densepreview.run 1.5
  rm -f "$work"/dense.*
}

# A file of SIZE_MIB MiB that is one line (the text corpus without its line ends), the
# pattern's first occurrence replaced: by qln, streaming the line, and by perl -p, which
# holds it whole (sed does too). qln's peak memory is held to 16 MiB.
bench_oneline() {
  tr '\r\n' '  ' <"$work/text.txt" >"$work/oneline.txt"
  profile "$work/qln" replace Oneline "$work/oneline.txt" "$work/oneline.qln" 1 "$pattern" "$replacement"
  warm=$work/oneline.txt
  time_qln() { measure oneline.qln "$work/oneline.qln" /dev/null "$qln_exe" /p:Oneline "$qln_log"; }
  time_perl() {
    measure oneline.perl "$work/oneline.perl" "$work/oneline.perl" perl -pe "s/$pattern/$replacement/" \
      "$work/oneline.txt"
  }
  time_dd() { measure oneline.dd "$work/dd.out" /dev/null "${dd_to_out[@]}" "if=$work/oneline.txt"; }
  in_turns "$runs" time_qln time_perl time_dd
  echo "Job 13: \"$pattern\" replaced once in $size_mb MiB that are one line ($runs runs of each tool)"
  report oneline.qln qln "$size_mb"
  report oneline.perl "perl -p" "$size_mb"
  report oneline.dd "dd bs=64k" "$size_mb"
  ratio "qln / perl" oneline.qln oneline.perl
  ratio "qln / dd " oneline.qln oneline.dd
  local p
  p=$(maximum "${peak[oneline.qln]}")
  within "  qln peak memory $p kB (limit 16384 kB)" "$p" 16384
  same "qln output and perl output" cmp "$work/oneline.qln" "$work/oneline.perl"
  rm -f "$work"/oneline.*
  drop_outputs
}

# Batches of one-line files, one profile each, of every size in one qln.dat of their own,
# the files of each batch in one folder: each profile costs the same, so a larger batch should
# take its share of time more, however many files lie beside its own.
bench_batch() {
  local dir=$work/qln-batch n k i
  mkdir "$dir" "$work/batch.empty"
  cp "$build_dir/qln" "$dir/qln"
  echo "Making the batches ..." >&2
  for n in "${batch_sizes[@]}"; do
    mkdir "$work/batch$n"
    for ((k = 1; k <= n; k++)); do echo "line $k of $n" >"$work/batch$n/$k.txt"; done
    "$build_dir/bench/qln_benchdb" "$dir/qln.dat" batch "Batch$n" "$work/batch$n" "$work/batch$n.qln" "$n"
  done
  warm=""
  local fresh_from=$work/batch.empty timers=()
  for n in "${batch_sizes[@]}"; do
    eval "time_batch$n() { measure batch.$n \"$work/batch$n.qln/\" /dev/null \"$dir/qln\" /b:Batch$n \"$qln_log\"; }"
    timers+=("time_batch$n")
  done
  in_turns "$runs" "${timers[@]}"
  echo "Job 9: batches of one-line files in one folder each, one copy profile a file ($runs runs of each)"
  for n in "${batch_sizes[@]}"; do report "batch.$n" "$n" "$n" profiles; done
  local base=${batch_sizes[0]}
  for ((i = 1; i < ${#batch_sizes[@]}; i++)); do
    n=${batch_sizes[i]}
    ratio "$n / $base" "batch.$n" "batch.$base" "${batch_ratio_limits[i]}"
  done
  check_peak "batch.${batch_sizes[-1]}"
  for n in "${batch_sizes[@]}"; do
    same "qln outputs and sources, $n files" diff -r "$work/batch$n" "$work/batch$n.qln"
  done
  bench_window "$dir/qln.dat" "Batch${batch_sizes[-1]}"
  rm -rf "$dir" "$work"/batch*
}

# bench_window DATABASE BATCH: the window (offscreen) opening the batch and working on its
# profiles, RUNS times on fresh copies of DATABASE; the steps of the last run are shown.
bench_window() {
  local i shown times=""
  for ((i = 0; i < runs; i++)); do
    cp "$1" "$work/window.dat"
    QT_QPA_PLATFORM=offscreen "$build_dir/bench/qln_benchwindow" "$work/window.dat" "$2" >"$work/window.txt" \
      2>/dev/null || { echo "Failed: qln_benchwindow" >&2; exit 1; }
    times+="$(sed -n 's/.*list shown *\([0-9.]*\) s.*/\1/p' "$work/window.txt") "
  done
  echo "The window on $2 (offscreen, $runs runs; the last one's steps)"
  sed 's/^/  /' "$work/window.txt"
  shown=$(median "$times")
  within "  median until the batch's list is shown $shown s (target at most 1 s)" "$shown" 1
  rm -f "$work"/window.*
}

# bench_try: the Try pane's update on a sample of 10,000 lines, one in ten changed: the try
# alone (the pass, its diff and its marks) and in the window (offscreen), from a key typed
# in the Action tab until the pane shows the new result.
bench_try() {
  local count=$((runs * 4 + 1))
  QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" "$build_dir/bench/qln_benchtry" 10000 "$count" \
    >"$work/try.txt" 2>/dev/null || { echo "Failed: qln_benchtry" >&2; exit 1; }
  echo "The Try pane on 10,000 lines ($count runs each)"
  cat "$work/try.txt"
  local shown
  shown=$(sed -n 's/.*until the pane shows.*median \([0-9.]*\) ms.*/\1/p' "$work/try.txt")
  within "  median until the result shows $shown ms (target at most 100 ms)" "$shown" 100
  rm -f "$work/try.txt"
}

# ---- one-off edits ----

# in_place_three KEY LIMIT TITLE QLN_COMMAND PEER1_LABEL PEER1_COMMAND PEER2_LABEL PEER2_COMMAND:
# the three commands (each a string run by bash with $1 the directory it rewrites in place,
# a fresh copy of $fresh_from), in turns; qln's time over the faster peer's held to LIMIT,
# and the three directories compared.
in_place_three() {
  local key=$1 limit=$2 title=$3 qln_command=$4 label1=$5 command1=$6 label2=$7 command2=$8 count total_mb best
  count=$((runs < 3 ? 3 : runs))
  time_qln() { measure "$key.qln" "$work/$key.qln/" /dev/null bash -c "$qln_command" qln "$work/$key.qln"; }
  time_peer1() { measure "$key.p1" "$work/$key.p1/" /dev/null bash -c "$command1" peer "$work/$key.p1"; }
  time_peer2() { measure "$key.p2" "$work/$key.p2/" /dev/null bash -c "$command2" peer "$work/$key.p2"; }
  in_turns "$count" time_qln time_peer1 time_peer2
  total_mb=$(du -sm --apparent-size "$fresh_from" | cut -f1)
  echo "$title ($count runs of each tool)"
  report "$key.qln" qln "$total_mb"
  report "$key.p1" "$label1" "$total_mb"
  report "$key.p2" "$label2" "$total_mb"
  best=$key.p1
  awk -v a="$(median "${wall[$key.p2]}")" -v b="$(median "${wall[$key.p1]}")" 'BEGIN { exit !(a < b) }' &&
    best=$key.p2
  ratio "qln / $label1" "$key.qln" "$key.p1" "$([ "$best" = "$key.p1" ] && echo "$limit")"
  ratio "qln / $label2" "$key.qln" "$key.p2" "$([ "$best" = "$key.p2" ] && echo "$limit")"
  check_peak "$key.qln"
  same "qln files and $label1 files" diff -r "$work/$key.qln" "$work/$key.p1"
  same "qln files and $label2 files" diff -r "$work/$key.qln" "$work/$key.p2"
  if diff -rq "$fresh_from" "$work/$key.qln" >/dev/null; then
    echo "  qln changed no file: nothing was measured"
    failed=1
  fi
  rm -rf "$work/$key".*
}

# One file of SIZE_MIB MiB, "foo" in about 45 % of its lines: every match replaced, by a
# literal and by a regular expression, qln against sd and sed -i.
bench_oneoffbig() {
  echo "Making the dense corpus ..." >&2
  mkdir "$work/oneoff"
  corpus dense "$work/oneoff/dense.txt" "$size_mb"
  local fresh_from=$work/oneoff
  warm=$work/oneoff/dense.txt
  in_place_three oneoff.literal 1.0 "One-off A: every \"$pattern\" replaced by \"$replacement\" in one file of $size_mb MiB" \
    "\"$qln_exe\" --replace $pattern $replacement \"\$1\"" \
    "sd -s" "sd -s $pattern $replacement \"\$1\"/dense.txt" \
    "sed -i" "LC_ALL=C sed -i s/$pattern/$replacement/g \"\$1\"/dense.txt"
  in_place_three oneoff.regex 1.0 "One-off B: every \"f(o+)\" replaced by \"F\$1\" (a regular expression) in the same file" \
    "\"$qln_exe\" --replace 'f(o+)' 'F\$1' --regex \"\$1\"" \
    "sd" "sd 'f(o+)' 'F\$1' \"\$1\"/dense.txt" \
    "sed -E -i" "LC_ALL=C sed -E -i 's/f(o+)/F\\1/g' \"\$1\"/dense.txt"
  rm -rf "$work/oneoff"
}

# The tree of job 11: qln --replace against ripgrep listing the pages that hold the pattern
# for sd (fastmod-style) and find -exec sed -i over every page.
bench_oneofftree() {
  echo "Making the tree of pages ..." >&2
  mkdir "$work/tree"
  "$build_dir/bench/qln_benchcorpus" tree "$work/tree" "$tree_files" "$dir_file_kb" "$tree_folders" "$pattern" \
    "$begin_marker" "$end_marker"
  local fresh_from=$work/tree
  warm=""
  in_place_three oneoff.tree 0.5 \
    "One-off C: every \"$pattern\" replaced in the tree of $tree_files pages in $tree_folders folders, in place" \
    "\"$qln_exe\" --replace $pattern $replacement \"\$1\"" \
    "rg | sd" "rg -l --null -F $pattern \"\$1\" | xargs -0 sd -s $pattern $replacement" \
    "find -exec sed" "find \"\$1\" -type f -exec env LC_ALL=C sed -i s/$pattern/$replacement/g {} +"
  rm -rf "$work/tree"
}

# Start-up: one line edited in place, qln --replace against sd, the file made afresh
# before each run (untimed), the tools taking turns.
bench_oneoffstartup() {
  local i start times_qln="" times_sd="" line="a $pattern line"
  startup_run() {
    echo "$line" >"$work/one.txt"
    start=$EPOCHREALTIME
    "$@" "$work/one.txt" || { echo "Failed: $*" >&2; exit 1; }
    awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.2f ", (e - s) * 1000 }'
  }
  for ((i = 0; i < startup_runs; i++)); do
    times_qln+=$(startup_run "$qln_exe" --replace "$pattern" "$replacement")
    cp "$work/one.txt" "$work/one.qln"
    times_sd+=$(startup_run sd -s "$pattern" "$replacement")
  done
  local ms_qln ms_sd r
  ms_qln=$(median "$times_qln")
  ms_sd=$(median "$times_sd")
  r=$(awk -v a="$ms_qln" -v b="$ms_sd" 'BEGIN { printf "%.2f", a / b }')
  echo "One-off D: start-up, one line edited in place ($startup_runs runs of each)"
  echo "  qln --replace median $ms_qln ms, sd -s median $ms_sd ms"
  within "  qln / sd $r (target at most 1.2)" "$r" 1.2
  same "qln file and sd file" cmp "$work/one.qln" "$work/one.txt"
  rm -f "$work"/one.*
}

main() {
  install_tools
  choose_counter
  build_release
  work=$(mktemp -d "${TMPDIR:-/tmp}/qln-bench-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  make_corpora
  install_qln
  qln_exe="$work/qln/qln"
  qln_log="/l:$work/qln.log"
  # The history only where a job asks for it, and then beside the copy of qln (its portable
  # layout); never in the home directory of whoever runs the benchmarks.
  export QLN_HISTORY=off XDG_STATE_HOME=$work/state
  dd_to_out=(dd "of=$work/dd.out" bs=64k status=none)
  fresh_from=$work/pages
  echo "qln $(git -C "$here" describe --always --dirty 2>/dev/null || echo '?'), GNU sed" \
    "$(sed --version | sed -n '1s/.* //p'), $(sd --version 2>/dev/null || echo 'no sd'), ripgrep" \
    "$(rg --version 2>/dev/null | sed -n '1s/ripgrep \([^ ]*\).*/\1/p'), $(nproc) cores"
  echo "Wall time: the median of the runs (the fastest and the slowest in brackets); MB/s of the median."
  local job
  for job in ${JOBS:-startup copy replace append every dense cyrillic ansi pages tree rules utf16 preview densepreview \
    oneline batch history everymatch oneoffstartup oneoffbig oneofftree try}; do
    "bench_$job"
  done
  [ "$failed" -eq 0 ] || echo "Some targets were missed or outputs differ." >&2
  return "$failed"
}

main "$@"
