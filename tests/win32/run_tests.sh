#!/bin/sh
# Builds the Windows tests of the JPEG decoder and the file services by hand
# with mingw-w64 and runs them under Wine.
#
#   tests/win32/run_tests.sh [MEGADATA_BIN_DIR [WORK_DIR]]
#
# MEGADATA_BIN_DIR holds a Linux build's megadata tool and its run/megadata.rar
# beside it (default: build/bin of this tree); the show's JPEGs come out of
# that archive. WORK_DIR (default: build-win32-tests) takes the objects, the
# fixtures and the test program. WINEPREFIX is used as set.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
bin=${1:-$root/build/bin}
work=${2:-$root/build-win32-tests}
mkdir -p "$work"
work=$(cd "$work" && pwd)

cxx=i686-w64-mingw32-g++-posix
gtest=/usr/src/googletest/googletest
flags="-std=c++20 -O1 -Wall -Wextra -I$root"

echo "== fixtures: the show's JPEGs and their TurboJPEG decodes"
rm -rf "$work/members" "$work/fixtures"
"$bin/megadata" extract "$bin/../run/megadata.rar" -o "$work/members" -q
g++ $flags "$root/tests/win32/jpeg_reference.cpp" "$root/platform/turbojpeg/turbojpeg_decoder.cpp" \
    "$root/platform/posix/files_posix.cpp" -ljpeg -lturbojpeg -o "$work/jpeg_reference"
"$work/jpeg_reference" "$work/fixtures" "$work"/members/data/*.jpg

echo "== GoogleTest for mingw"
if [ ! -f "$work/libgtest_mingw.a" ]; then
    $cxx -std=c++20 -O1 -I$gtest/include -I$gtest -c $gtest/src/gtest-all.cc -o "$work/gtest-all.o"
    $cxx -std=c++20 -O1 -I$gtest/include -I$gtest -c $gtest/src/gtest_main.cc -o "$work/gtest_main.o"
    i686-w64-mingw32-ar rcs "$work/libgtest_mingw.a" "$work/gtest-all.o" "$work/gtest_main.o"
fi

echo "== platform_win32_test.exe"
$cxx $flags -I$gtest/include \
    "$root/platform/win32/wic_jpeg_decoder.cpp" \
    "$root/platform/win32/files_win32.cpp" \
    "$root/platform/win32/stderr_hold_win32.cpp" \
    "$root/tests/win32/wic_jpeg_decoder_test.cpp" \
    "$root/tests/win32/files_win32_test.cpp" \
    "$work/libgtest_mingw.a" \
    -static -static-libgcc -static-libstdc++ \
    -lwindowscodecs -lole32 -luuid -ladvapi32 \
    -o "$work/platform_win32_test.exe"

echo "== under Wine"
JPEG_REFERENCE_DIR=$(winepath -w "$work/fixtures" 2>/dev/null)
export JPEG_REFERENCE_DIR
WINEDEBUG=${WINEDEBUG:--all} wine "$work/platform_win32_test.exe"
