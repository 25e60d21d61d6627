#!/usr/bin/env bash
# Peak memory of one long line: qln rewrites files that are a single line of SIZE_MIB MiB,
# in every coding, well formed and malformed, unchanged and changed, and prints each peak
# (maximum resident set size, from /usr/bin/time) and its ratio to the line's size.
#
#   bench/memory.sh [SIZE_MIB] [QLN]      (default 256; QLN: another qln executable to measure)
#
# Builds the Release qln in build-bench as bench/bench.sh does. Every profile selects the
# lines that contain "foo" and replaces its first occurrence: a line without it is written
# unchanged, one that starts with it is changed. Bound: about 3 times the line.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$here/build-bench"
size_mb=${1:-256}
qln_source=${2:-}
bytes=$((size_mb * 1024 * 1024))

if [ -z "$qln_source" ]; then
  cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build_dir" --target qln qln_benchdb >&2
  qln_source="$build_dir/qln"
fi
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (package time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qln-memory-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The peak of the pass alone, as before there was a run history; nothing goes to the home
# directory either way.
export QLN_HISTORY=off XDG_STATE_HOME=$work/state
mkdir "$work/qln"
cp "$qln_source" "$work/qln/qln"

# repeat TEXT COUNT: TEXT (perl escapes allowed) written COUNT times.
repeat() { perl -e 'my ($t, $n) = @ARGV; $t = eval qq("$t"); my $c = $t x 65536; print $c for 1 .. int($n / 65536); print $t x ($n % 65536)' "$1" "$2"; }

# line NAME CODING HEAD UNIT COUNT TAIL: a file of HEAD, UNIT COUNT times and TAIL.
line() {
  local name=$1 coding=$2
  { printf "$3"; repeat "$4" "$5"; printf "$6"; } >"$work/$name"
  "$build_dir/bench/qln_benchdb" "$work/qln/qln.dat" replace "$name" "$work/$name" "$work/$name.out" "$coding" foo FOO
}

half=$((bytes / 2))
line utf8-ascii 1 '' 'a' "$bytes" '\n'
line utf8-malformed 1 '' '\xff' "$bytes" '\n'
line utf8-malformed-changed 1 'foo' '\xff' "$bytes" '\n'
line ansi 0 '' '\x80' "$bytes" '\n'
line ansi-as-utf8 7 '' '\x80' "$bytes" '\n'
line utf16le-ascii 2 '' 'a\x00' "$half" 'a\x00\n\x00'
line utf16le-odd-byte 2 '' 'a\x00' "$half" 'a'
line utf16be-odd-byte-changed 3 '\x00f\x00o\x00o' '\x00a' "$half" 'a'

if [ -n "${2:-}" ]; then label=$2; else label="qln $(git -C "$here" describe --always --dirty 2>/dev/null || echo '?')"; fi
echo "$label: one line of $size_mb MiB"
printf '  %-28s %10s %8s\n' case "peak MiB" "x line"
for name in utf8-ascii utf8-malformed utf8-malformed-changed ansi ansi-as-utf8 utf16le-ascii utf16le-odd-byte \
  utf16be-odd-byte-changed; do
  /usr/bin/time -f %M -o "$work/time.report" "$work/qln/qln" "/p:$name" "/l:$work/qln.log" ||
    { echo "qln failed on $name:" >&2; cat "$work/qln.log" >&2; exit 1; }
  rm -f "$work/$name.out"
  awk -v n="$name" -v kb="$(tail -n 1 "$work/time.report")" -v b="$bytes" \
    'BEGIN { printf "  %-28s %10.1f %8.2f\n", n, kb / 1024, kb * 1024 / b }'
done
