#!/usr/bin/env bash
# Builds under ThreadSanitizer, in build-tsan, the tests that run the engine off the thread
# that started it, and runs them: runs, previews and undos started from the window (on a thread of
# their own, their log lines, positions and end coming back as queued signals), the Try pane's
# tries (on a thread of their own, each newer one stopping the one going) and two
# connections to one settings database from two threads. Extra arguments go to cmake. CI runs it
# (.ci/run); scripts/tsan.supp keeps out what lies wholly inside Qt's own libraries.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$here/build-tsan"
targets=(Mainunit_run_test Previewtab_test Mainunit_undo_test Mainunit_endtoend_test Sqldatabase_test Trypane_test)
tests='^(Mainunit_run_test|Previewtab_test|Mainunit_undo_test|Mainunit_endtoend_test|Trypane_test|Sqldatabase\.)'

bash "$here/scripts/install-missing.sh" g++ cmake ninja-build pkg-config libsqlite3-dev qt6-base-dev libgl-dev \
  googletest libgtest-dev libtomlplusplus-dev libxxhash-dev libpcre2-dev
cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQLN_TSAN=ON -DQLN_TESTS=ON "$@" >&2
cmake --build "$build_dir" -j "$(nproc)" --target "${targets[@]}" >&2
cd "$build_dir"
# QT_NO_GLIB: Qt's own event dispatcher, not GLib's, whose threads' hand-overs inside an
# uninstrumented library would show as races of their own.
QT_NO_GLIB=1 TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$here/scripts/tsan.supp ${TSAN_OPTIONS:-}" \
  ctest --output-on-failure -j "$(nproc)" -R "$tests"
