#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-fuzz/, installing clang when it is missing) and runs
# each for RUNS executions on its corpus in fuzz/corpus/<name>.
# Usage: scripts/fuzz.sh [NAME...]   (default: every target)
#   RUNS=N     executions per target (default 10000000)
#   MERGE=1    afterwards, fold what the run found into fuzz/corpus/<name>, minimised
#   (the corpora are replayed by the normal test run, bash scripts/test.sh)
# New inputs go to build-fuzz/found/<name>; a finding is written as build-fuzz/crash-*
# (or leak-*, timeout-*) and ends the run with a non-zero status.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$here/build-fuzz
runs=${RUNS:-10000000}
targets=("$@")
[ ${#targets[@]} -gt 0 ] ||
  targets=(paramparse ansi utf8 utf16le utf16be utf8check filepass profiledocument patternmatch ignorerules)

bash "$here/scripts/install-missing.sh" clang libclang-rt-14-dev llvm cmake ninja-build pkg-config libsqlite3-dev \
  libtomlplusplus-dev libxxhash-dev libpcre2-dev

CC=clang CXX=clang++ cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQLN_FUZZ=ON >&2
cmake --build "$build_dir" -j "$(nproc)" --target "${targets[@]/#/qln_fuzz_}" >&2

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for name in "${targets[@]}"; do
  # Short inputs suffice for the parser and the codings and keep each run quick. The file
  # pass takes a settings row and a file of some lines, and allocates and frees much memory
  # per input: a smaller quarantine of freed memory keeps the sanitizer from spending most
  # of the time getting fresh pages.
  max_len=256 asan=detect_leaks=1
  if [[ $name == filepass* ]]; then max_len=1024 asan=quarantine_size_mb=16:max_malloc_fill_size=0; fi
  # A document of a batch with a profile or two.
  if [[ $name == profiledocument ]]; then max_len=2048; fi
  # A pattern, a replacement and a line; a search may spend its whole match limit.
  if [[ $name == patternmatch ]]; then max_len=512; fi
  corpus=$here/fuzz/corpus/$name
  found=$build_dir/found/$name
  mkdir -p "$corpus" "$found"
  echo "== $name: $runs runs" >&2
  (cd "$build_dir" && ASAN_OPTIONS=${ASAN_OPTIONS:-$asan} "./fuzz/qln_fuzz_$name" -runs="$runs" -max_len=$max_len \
    -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 "$found" "$corpus")
  if [ "${MERGE:-0}" = 1 ]; then
    merged=$build_dir/merged/$name
    rm -rf "$merged" && mkdir -p "$merged"
    # Only inputs that reach code no other reaches are kept, so the corpus stays small.
    (cd "$build_dir" && "./fuzz/qln_fuzz_$name" -merge=1 -use_counters=0 -max_len=$max_len "$merged" "$corpus" "$found")
    rm -f "$corpus"/* && cp "$merged"/* "$corpus"/
  fi
done
