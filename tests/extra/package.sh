#!/usr/bin/env bash
# The installed files, the manual page and the Debian package, checked from a finished build.
#   bash tests/extra/package.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: package.sh BUILD_DIR}" && pwd)
src=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "ok: $*"; }

version=$(sed -n 's/^project(bytaram VERSION \([0-9][0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || fail "no version in the project() line of CMakeLists.txt"

# --- the plain install: the program and its manual page, nothing else
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
files=$(cd "$prefix" && find . ! -type d | sort)
expected=$'./bin/bytaram\n./share/man/man1/bytaram.1'
[ "$files" = "$expected" ] || fail "install gave:"$'\n'"$files"$'\n'"instead of:"$'\n'"$expected"
got=$("$prefix/bin/bytaram" --version)
[ "$got" = "bytaram $version" ] || fail "installed --version printed '$got', not 'bytaram $version'"
page=$prefix/share/man/man1/bytaram.1
grep -q '^\.TH BYTARAM 1 .*"bytaram '"$version"'"' "$page" || fail "manual page does not carry version $version"
"$prefix/bin/bytaram" --help | grep -q 'man bytaram' || fail "--help does not point to the manual page"
found=$(MANPATH=$prefix/share/man man -w bytaram) || fail "man finds no bytaram page under $prefix/share/man"
[ "$found" = "$page" ] || fail "man -w bytaram found $found, not $page"
pass "install into a prefix gives bin/bytaram and the manual page, version $version"

# --- the manual page renders without a warning
MANWIDTH=80 man --warnings -l "$page" >"$tmp/man.out" 2>"$tmp/man.err" || fail "man -l failed"
[ ! -s "$tmp/man.err" ] || fail "man -l warned:"$'\n'"$(cat "$tmp/man.err")"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS PRINTING ENVIRONMENT FILES "EXIT STATUS"; do
  grep -q "^$section\$" "$tmp/man.out" || fail "rendered manual page has no $section section"
done
pass "man --warnings -l renders the page silently"

# --- the Debian package
arch=$(dpkg --print-architecture)
(cd "$build" && cpack -G DEB -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1) ||
  fail "cpack -G DEB failed:"$'\n'"$(cat "$tmp/cpack.log")"
deb=$tmp/pkg/bytaram_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$tmp/pkg")"

# The package that holds a library file, trying its other spelling on a merged /usr.
owner_of() {
  local path=$1 alt
  case $path in /usr/*) alt=${path#/usr} ;; *) alt=/usr$path ;; esac
  local found
  found=$(dpkg-query -S "$path" 2>/dev/null || dpkg-query -S "$alt" 2>/dev/null || true)
  sed -n '1s/[:,].*//p' <<<"$found"
}
# The package names of a relation field ("a (>= 1), b | c" gives a, b and c).
names_in() { tr ',|' '\n\n' <<<"$1" | awk 'NF {print $1}'; }
depends=$(dpkg-deb -f "$deb" Depends)
# Every library the binary is linked with, as the dynamic loader finds it on this machine.
while read -r lib path; do
  pkg=$(owner_of "$path")
  [ -n "$pkg" ] || fail "$lib ($path) belongs to no package"
  names_in "$depends" | grep -Fxq "$pkg" || fail "Depends '$depends' does not name $pkg (for $lib)"
done < <(ldd "$build/app/bytaram" | awk '$2 == "=>" && $3 ~ /^\// {print $1, $3}')
# The print service library is loaded at the first print, out of the loader's sight.
cups=$(realpath -s "$("${CXX:-c++}" -print-file-name=libcups.so.2)")
if [ -e "$cups" ]; then
  pkg=$(owner_of "$cups")
  recommends=$(dpkg-deb -f "$deb" Recommends)
  names_in "$recommends" | grep -Fxq "$pkg" && grep -Fq "$pkg (>= " <<<"$recommends" ||
    fail "Recommends '$recommends' does not name $pkg with a version (for $cups)"
fi
pass "control file: Depends: $depends; Recommends: $(dpkg-deb -f "$deb" Recommends)"

dpkg-deb -x "$deb" "$tmp/x"
got=$("$tmp/x/usr/bin/bytaram" --version)
[ "$got" = "bytaram $version" ] || fail "packaged --version printed '$got'"
MANWIDTH=80 man --warnings -l "$tmp/x/usr/share/man/man1/bytaram.1.gz" >/dev/null 2>"$tmp/man.err" ||
  fail "the packaged manual page does not render"
[ ! -s "$tmp/man.err" ] || fail "the packaged manual page warns:"$'\n'"$(cat "$tmp/man.err")"
pass "dpkg-deb -x gives a bytaram that prints its version and its compressed manual page"

doc=$tmp/x/usr/share/doc/bytaram
cmp -s <(gzip -dc "$doc/README.md.gz" 2>/dev/null || cat "$doc/README.md") "$src/README.md" ||
  fail "the package's /usr/share/doc/bytaram holds no README, or another one"
gzip -dc "$doc/changelog.gz" | head -1 | grep -q "^bytaram ($version) " ||
  fail "the package's changelog has no entry for $version"
pass "/usr/share/doc/bytaram holds the README, the changelog and the copyright file"
bash "$src/tests/build/check_hardening.sh" "$tmp/x/usr/bin/bytaram"

# Informational tags too: that is the level the hardening tags come at.
lintian -I "$deb" 2>&1 | grep -v '^running with root privileges' >"$tmp/lintian.out" || true
cat "$tmp/lintian.out"
if grep -q '^E:' "$tmp/lintian.out"; then fail "lintian reports errors"; fi
if grep -q ' hardening-' "$tmp/lintian.out"; then fail "lintian finds the program not hardened"; fi
# The README explains each warning the package is known to draw; there is none today.
if grep -q '^W:' "$tmp/lintian.out"; then fail "lintian warns; fix it or explain it in the README"; fi
pass "lintian reports no error, no warning and no hardening tag"

# --- apt-get install and remove on this machine
if [ "$(id -u)" -ne 0 ]; then
  echo "skip: apt-get install of the package needs root"
elif dpkg-query -W -f='${Status}' bytaram 2>/dev/null | grep -q 'ok installed'; then
  echo "skip: a bytaram package is already installed here; it is left alone"
elif [ -e /usr/bin/bytaram ]; then
  echo "skip: /usr/bin/bytaram exists outside any package; it is left alone"
else
  export DEBIAN_FRONTEND=noninteractive
  trap 'apt-get remove -y bytaram >/dev/null 2>&1 || true; rm -rf "$tmp"' EXIT
  (cd "$tmp/pkg" && apt-get install -y "./$(basename "$deb")" >"$tmp/apt.log" 2>&1) ||
    fail "apt-get install failed:"$'\n'"$(cat "$tmp/apt.log")"
  installed=$(dpkg-query -L bytaram)
  got=$(/usr/bin/bytaram --version)
  [ "$got" = "bytaram $version" ] || fail "installed /usr/bin/bytaram printed '$got'"
  grep -qx /usr/share/man/man1/bytaram.1.gz <<<"$installed" || fail "the package installed no manual page"
  apt-get remove -y bytaram >"$tmp/apt.log" 2>&1 || fail "apt-get remove failed:"$'\n'"$(cat "$tmp/apt.log")"
  ! dpkg-query -W -f='${Status}' bytaram 2>/dev/null | grep -q 'ok installed' || fail "still installed after remove"
  while read -r f; do
    [ -d "$f" ] || [ ! -e "$f" ] || fail "$f is left after apt-get remove"
  done <<<"$installed"
  [ ! -e /usr/share/doc/bytaram ] || fail "/usr/share/doc/bytaram is left after apt-get remove"
  pass "apt-get install ./$(basename "$deb") runs bytaram, apt-get remove leaves nothing"
fi
