#!/usr/bin/env bash
# Builds the Debian package in a build folder (cpack -G DEB), unpacks it into a temporary folder
# without root (dpkg-deb -x) and checks it from there: the files are where a Debian tool keeps
# them; the unpacked kilnorgba builds ROMs that carry the boot logo and boot in mGBA (the builder
# suite, pointed at the unpacked kit), also once the kit is moved to another prefix; the desktop
# entry validates; every manual page renders without warnings; lintian finds no errors.
#   bash tests/packaging/check-package.sh BUILD_FOLDER
set -euo pipefail
build=$(cd "${1:?usage: check-package.sh BUILD_FOLDER}" && pwd)
repo=$(cd "$(dirname "$0")/../.." && pwd)
package=gba-bitmap-kit
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

cd "$build"
rm -f "$package"_*.deb
cpack -G DEB >cpack.log 2>&1 || { cat cpack.log >&2; exit 1; }
debs=("$package"_*.deb)
deb=$build/${debs[0]}
echo "Package: $deb"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
usr=$unpacked/usr

echo "== Control fields"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in gcc-arm-none-eabi binutils-arm-none-eabi libnewlib-arm-none-eabi libqt6widgets6; do
  [[ ", $depends," == *", $needed"[,\ ]* ]] || fail "Depends lacks $needed"
done
for field in Package Version Maintainer Description Section; do
  [[ -n $(dpkg-deb -f "$deb" "$field") ]] || fail "no $field field"
done
[[ $(dpkg-deb -f "$deb" Package) == "$package" ]] || fail "the package is not named $package"

echo "== Layout"
toolchain=lib/$package/devkitadv
expected=(bin/lumaq bin/lumaqc bin/kilnorgba "$toolchain/bin/gcc" "$toolchain/bin/objcopy"
  "$toolchain/tools/gbafix" "$toolchain/lib/gba.ld" "$toolchain/lib/gba_crt0.S"
  share/applications/lumaq.desktop share/icons/hicolor/scalable/apps/lumaq.svg
  share/man/man1/lumaq.1.gz share/man/man1/lumaqc.1.gz share/man/man1/kilnorgba.1.gz share/man/man1/gbafix.1.gz
  share/doc/$package/copyright share/doc/$package/changelog.gz
  share/doc/$package/examples/gba.mk share/doc/$package/examples/gnu-make/Makefile
  share/doc/$package/examples/tiles/Makefile share/doc/$package/examples/file-palette/Makefile
  share/doc/$package/examples/grit-template/Makefile
  lib/cmake/lumaqc/lumaqcConfig.cmake lib/cmake/lumaqc/lumaqcConfigVersion.cmake
  lib/cmake/lumaqc/gba.toolchain.cmake share/lumaqc/gba.mk
  share/doc/$package/examples/cmake/CMakeLists.txt share/doc/$package/examples/cmake/Makefile)
for size in 16 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/lumaq.png")
done
for path in "${expected[@]}"; do
  [[ -f "$usr/$path" ]] || fail "missing: usr/$path"
done
# Only programs for people to run are in bin/, and each has its manual page.
for program in "$usr"/bin/*; do
  name=$(basename "$program")
  case $name in lumaq | lumaqc | kilnorgba) ;; *) fail "unexpected program in usr/bin: $name" ;; esac
  [[ -f "$usr/share/man/man1/$name.1.gz" ]] || fail "no manual page for $name"
done

echo "== lumaqc needs no Qt"
# A build server runs it without display libraries, and each run starts without loading them.
needed=$(readelf -d "$usr/bin/lumaqc" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "lumaqc needs: $(tr '\n' ' ' <<<"$needed")"
if grep -q '^libQt' <<<"$needed"; then
  fail "lumaqc links Qt: $(grep '^libQt' <<<"$needed" | tr '\n' ' ')"
fi
if ldd "$usr/bin/lumaqc" | grep -q 'libQt'; then
  fail "lumaqc loads Qt through another library"
fi

echo "== The installed examples build with the unpacked lumaqc and kit"
# The Makefiles find the kit beside lumaqc, as they do in an installed prefix.
examples=$unpacked/examples-copy
cp -r "$usr/share/doc/$package/examples" "$examples"
# The grit template finds grit on PATH: lumaqc linked under grit's name, as its README shows.
mkdir "$unpacked/grit-link"
ln -s "$usr/bin/lumaqc" "$unpacked/grit-link/grit"
for example in gnu-make tiles file-palette grit-template cmake; do
  if PATH="$unpacked/grit-link:$PATH" make -s -C "$examples/$example" LUMAQC="$usr/bin/lumaqc" \
    >"$build/example-$example.log" 2>&1; then
    roms=("$examples/$example"/*.gba)
    cmp -s -i 4:0 -n 156 "${roms[0]}" "$repo/builder/toolchain/gba-boot-logo.bin" ||
      fail "the $example example's ROM lacks the boot logo"
  else
    cat "$build/example-$example.log" >&2
    fail "the installed $example example does not build"
  fi
done
# The CMake example with CMake alone, from the unpacked toolchain file and package.
cmake -S "$usr/share/doc/$package/examples/cmake" -B "$unpacked/cmake-example" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$usr/lib/cmake/lumaqc/gba.toolchain.cmake" \
  >"$build/example-cmake-configure.log" 2>&1 &&
  cmake --build "$unpacked/cmake-example" >"$build/example-cmake.log" 2>&1 ||
  { cat "$build/example-cmake-configure.log" "$build/example-cmake.log" >&2
    fail "the installed cmake example does not build with CMake"; }
cmp -s -i 4:0 -n 156 "$unpacked/cmake-example/game.gba" "$repo/builder/toolchain/gba-boot-logo.bin" ||
  fail "the cmake example's ROM lacks the boot logo"
rm -rf "$examples" "$unpacked/cmake-example"

echo "== The unpacked kit builds ROMs that boot"
suites='KilnorgbaEmulator.*:KilnorgbaRun.*:KilnorgbaTerminal.*:Gbafix.*'
KILNORGBA_UNDER_TEST=$usr/bin/kilnorgba "$build/tests/builder/builder_tests" \
  --gtest_filter="$suites" --gtest_brief=1 || fail "the builder suite on the unpacked kit"
mkdir "$unpacked/moved"
mv "$usr" "$unpacked/moved/prefix"
KILNORGBA_UNDER_TEST=$unpacked/moved/prefix/bin/kilnorgba "$build/tests/builder/builder_tests" \
  --gtest_filter='KilnorgbaEmulator.TheShippedExampleBoots:Gbafix.*' --gtest_brief=1 ||
  fail "the builder suite on the kit moved to another prefix"
mv "$unpacked/moved/prefix" "$usr"

echo "== Desktop entry"
# Hints are advice only: Graphics and Development are both main categories on purpose.
if ! report=$(desktop-file-validate "$usr/share/applications/lumaq.desktop" 2>&1) ||
  grep -Eq ': (error|warning):' <<<"$report"; then
  fail "desktop-file-validate: $report"
fi
[[ -n $report ]] && echo "$report"

echo "== Manual pages"
for page in "$repo"/packaging/man/*.1 "$usr"/share/man/man1/*.1.gz; do
  text=$(zcat -f "$page")
  warnings=$(groff -man -ww -z <<<"$text" 2>&1)
  [[ -z $warnings ]] || fail "$page: $warnings"
  for section in NAME SYNOPSIS DESCRIPTION FILES 'EXIT STATUS' EXAMPLES 'SEE ALSO'; do
    grep -Eq "^\.SH \"?$section\"?\$" <<<"$text" || fail "$page has no $section section"
  done
done

echo "== lintian"
# Every tag down to the pedantic ones is shown; only errors fail (docs/DEVELOPING.md lists what is kept).
if ! tags=$(lintian --fail-on error --display-info --pedantic "$deb" 2>&1); then
  fail "lintian reports errors"
fi
grep -v 'running with root privileges' <<<"$tags" || true

if ((failures)); then
  echo "$failures package checks failed" >&2
  exit 1
fi
echo "Package checks passed: $deb"
