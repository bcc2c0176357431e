#!/usr/bin/env bash
# The build as a packager runs it: configure with -DBUILD_TESTING=OFF (so no test library is
# looked for) and install paths of GNUInstallDirs given on the command line, build, install
# with --prefix and again with DESTDIR, and run the installed binary. A configure with
# GoogleTest or pkg-config hidden still succeeds and says that the tests are skipped.
# Arguments: source dir, scratch dir, cmake, C compiler, C++ compiler, the project's version.
set -euo pipefail
source_dir=$1 work=$2 cmake=$3 cc=$4 cxx=$5 version=$6
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"

"$cmake" -S "$source_dir" -B "$work/build" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_INSTALL_BINDIR=sbin -DCMAKE_INSTALL_MANDIR=man >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configure"; }
! grep -q "not used by the project" "$work/configure.log" || { cat "$work/configure.log"; fail "a variable was not used"; }
! grep -qi "warning" "$work/configure.log" || { cat "$work/configure.log"; fail "configure warned"; }
"$cmake" --build "$work/build" -j 4 >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "build"; }

# The installed files, and nothing else, under each root.
check_tree() {
  local root=$1 prefix=$2
  local expected="$prefix/man/man1/degcalc.1
$prefix/sbin/degcalc"
  local found
  found=$(cd "$root" && find . -type f | sed 's|^\./|/|' | sort)
  [ "$found" = "$expected" ] || fail "installed under $root: $found (expected: $expected)"
  cmp "$root$prefix/man/man1/degcalc.1" "$source_dir/doc/degcalc.1" || fail "man page differs"
  local binary=$root$prefix/sbin/degcalc
  [ "$("$binary" --version)" = "degcalc $version" ] || fail "--version: $("$binary" --version)"
  [ "$(printf '45,30\n10,20,30\n' | "$binary" --batch)" = "45.5
10.34167" ] || fail "batch run of the installed binary"
  printf '45\r\n30\r\n0\r\n\r\n' | "$binary" | tr -d '\r' | grep -aq 'es\.\.\.\.\.\. 45\.5 $' ||
    fail "redirected run of the installed binary"
}

"$cmake" --install "$work/build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install --prefix"; }
check_tree "$work/prefix" ""

DESTDIR="$work/root" "$cmake" --install "$work/build" --prefix /opt/degcalc >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "install with DESTDIR"; }
check_tree "$work/root" /opt/degcalc

# Without a test library: the configure goes through and names what is missing.
for hidden in GTest PkgConfig; do
  "$cmake" -S "$source_dir" -B "$work/no-$hidden" -DBUILD_TESTING=ON -DCMAKE_DISABLE_FIND_PACKAGE_$hidden=ON \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >"$work/no-$hidden.log" 2>&1 ||
    { cat "$work/no-$hidden.log"; fail "configure without $hidden"; }
  grep -q "the test suite is skipped" "$work/no-$hidden.log" || { cat "$work/no-$hidden.log"; fail "no message without $hidden"; }
done
rm -rf "$work"
echo "installed, ran, and configured without the test libraries"
