#!/usr/bin/env bash
# Builds the Debian package of Quillon, installs it, checks the installed program as a
# throwaway user with a fresh home directory, validates the installed menu entry, AppStream
# metadata and manual page, and removes the package and the user again.
# Run as root (or with sudo at hand) on Debian 12. Usage: scripts/package.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$here/build-package}

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)

# The tools the package and its checks need.
bash "$here/scripts/install-missing.sh" dpkg-dev file desktop-file-utils appstream man-db sqlite3 \
  xvfb xauth passwd util-linux

"$here/scripts/setup.sh" "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQLN_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr
rm -f "$build_dir"/quillon_*.deb
(cd "$build_dir" && cpack -G DEB >&2)
deb=$(ls "$build_dir"/quillon_*.deb)
echo "== $deb" >&2
dpkg-deb --field "$deb" Package Version Architecture Depends Suggests >&2

user=qlncheck$$
work=$(mktemp -d)
installed=false
cleanup() {
  if $installed; then
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get remove --purge -y quillon >/dev/null || true
  fi
  if id "$user" >/dev/null 2>&1; then "${as_root[@]}" userdel --remove "$user" 2>/dev/null || true; fi
  "${as_root[@]}" rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
# Runs a command and fails the check when it says anything (on either stream) or fails.
silent() {
  local what=$1 output
  shift
  if ! output=$("$@" 2>&1) || [ -n "$output" ]; then
    fail "$what"
    printf '%s\n' "$output" >&2
  fi
}

cp "$deb" "$work/"
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y "$work/$(basename "$deb")" >&2
installed=true
echo "== installed files" >&2
dpkg -L quillon | sort >&2

# A normal user whose home directory has never seen qln.
chmod 755 "$work"
"${as_root[@]}" useradd --create-home --home-dir "$work/home" --shell /bin/bash "$user"
as_user() {
  "${as_root[@]}" runuser -u "$user" -- env -i HOME="$work/home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}
settings=$work/home/.local/share/quillon/qln.dat

echo "== qln --help" >&2
expected_help=$'Command-line parameters syntax:\n\n/b:batch_name\n/p:profile_name\n/l:log_file_name\n\n'
help=$(as_user qln --help)
[[ $help == "$expected_help"* && $help == *$'\n--list '* && $help == *$'\n--recover DIR '* ]] || fail "qln --help"

echo "== qln --list on a first start" >&2
[ -z "$(as_user qln --list)" ] || fail "qln --list on the delivered database is not empty"
"${as_root[@]}" cmp -s "$settings" /usr/share/quillon/qln.dat || fail "the user's database is not the delivered one"
[ "$("${as_root[@]}" stat -c '%a %U' "$settings")" = "600 $user" ] || fail "mode or owner of $settings"
[ "$("${as_root[@]}" stat -c '%a %U' "$(dirname "$settings")")" = "700 $user" ] || fail "mode or owner of its directory"

echo "== no window library and no Qt without the window" >&2
# The dynamic loader names every object it loads, those loaded later by dlopen too.
loaded=$(as_user env LD_DEBUG=files qln --list 2>&1 >/dev/null)
grep -q 'calling init' <<<"$loaded" || fail "LD_DEBUG said nothing"
if grep -q -e libQt -e libqln_window <<<"$loaded"; then fail "qln --list loaded the window library or Qt"; fi

echo "== the window starts, and makes the tables" >&2
as_user xvfb-run -a sh -c 'qln & pid=$!; sleep 5; kill -0 $pid || exit 1; kill $pid; wait $pid; exit 0' \
  >/dev/null 2>&1 || fail "the window did not keep running"

echo "== an unattended run" >&2
# A batch with one profile that appends "!" to every line of one file.
as_user sh -c "printf 'one\r\ntwo\r\n' > '$work/home/source.txt'"
as_user sqlite3 "$settings" "
  INSERT INTO profiletypes (PTname) VALUES ('Exclaim');
  INSERT INTO triggers (TRGprofileID) VALUES (1), (1), (1), (1);
  INSERT INTO ranges (RNGprofileID, RNGfull, RNGtaID, RNGtbID, RNGtcID, RNGtdID) VALUES (1, 1, 1, 2, 3, 4);
  INSERT INTO selections (SELprofileID, SELallLines) VALUES (1, 1);
  INSERT INTO actions (ACTprofileID, ACTreplace, ACTindex) VALUES (1, '!', 9);
  INSERT INTO sourcetargets (SATprofileID, SATsource, SATfilter, SATtarget, SATorder)
    VALUES (1, '$work/home/source.txt', '', '$work/home/target.txt', 1);
  INSERT INTO batchtypes (BTname) VALUES ('Nightly run');
  INSERT INTO batches (BATbatchID, BATprofileID, BATorder) VALUES (1, 1, 1);"
[ "$(as_user qln --list)" = $'batch\tNightly run\nprofile\tExclaim' ] || fail "qln --list after the profile was made"
as_user qln "/b:Nightly run" "/l:$work/home/run.log" || fail "qln /b:Nightly run (status $?)"
printf 'one!\r\ntwo!\r\n' >"$work/expected.txt"
"${as_root[@]}" cmp "$work/expected.txt" "$work/home/target.txt" >&2 || fail "the run's target file"
as_user cat "$work/home/run.log" | tr -d '\r' >&2

echo "== validators" >&2
silent "desktop-file-validate" desktop-file-validate /usr/share/applications/org.quillon.quillon.desktop
appstream=$(appstreamcli validate --no-net --pedantic /usr/share/metainfo/org.quillon.quillon.metainfo.xml 2>&1) ||
  fail "appstreamcli validate"
printf '%s\n' "$appstream" >&2
[ "$(printf '%s' "$appstream" | grep -v -e '^$' -e 'Validation was successful\.$')" = "" ] ||
  fail "appstreamcli validate reported issues"
silent "man --warnings" sh -c 'LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 qln >/dev/null'
[ -r /usr/share/bash-completion/completions/qln ] || fail "the bash completion"
[ -r /usr/share/icons/hicolor/scalable/apps/org.quillon.quillon.svg ] || fail "the icon"

echo "== removing the package" >&2
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get remove --purge -y quillon >&2
installed=false
! command -v qln >/dev/null || fail "qln is still installed"

if [ "$failures" -ne 0 ]; then
  echo "package check: $failures failure(s)" >&2
  exit 1
fi
echo "package check passed: $(basename "$deb")" >&2
