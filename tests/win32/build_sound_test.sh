#!/bin/sh
# Builds the Windows sound test by hand and runs it under Wine:
#   tests/win32/build_sound_test.sh [OUT_DIR]
# Needs the Linux build's music (build/run/musik.mp3), the mingw-w64 i686
# compiler, wine, and the Linux libraries the fixture maker links (SDL2,
# libmpg123, libmp3lame).
set -eu
src=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-/tmp/win32-sound-test}
music=${MUSIC_MP3:-$src/build/run/musik.mp3}
mkdir -p "$out"
cxx="nice -n 5 i686-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -I$src"
gtest=/usr/src/googletest/googletest

echo "fixtures (Linux decoder and encoder)"
nice -n 5 g++ -std=c++20 -O2 -Wall -Wextra -I"$src" "$src/tests/win32/make_sound_fixtures.cpp" \
  "$src/tests/music/mp3_builder.cpp" "$src/platform/mpg123/mp3_stream.cpp" \
  $(pkg-config --cflags --libs sdl2 libmpg123 lame) -o "$out/make_sound_fixtures"
"$out/make_sound_fixtures" "$out" "$music"

if [ ! -f "$out/gtest-all.o" ]; then
  echo "GoogleTest for mingw"
  $cxx -I$gtest/include -I$gtest -c $gtest/src/gtest-all.cc -o "$out/gtest-all.o"
  $cxx -I$gtest/include -c $gtest/src/gtest_main.cc -o "$out/gtest_main.o"
fi

echo "sound_win32_test.exe"
$cxx -I$gtest/include \
  -DSOUND_FIXTURES="\"Z:$out\"" -DMUSIC_MP3="\"Z:$music\"" -DMP3_CORPUS_DIR="\"Z:$src/fuzz/music/corpus/mp3\"" \
  "$src/tests/win32/sound_win32_test.cpp" "$src/tests/win32/files_stand_in.cpp" \
  "$src/platform/mixer.cpp" "$src/platform/mp3_frame_index.cpp" "$src/platform/win32/acm_mp3_stream.cpp" \
  "$src/platform/win32/win32_sound.cpp" "$src/platform/win32/module_song_none.cpp" \
  "$out/gtest-all.o" "$out/gtest_main.o" \
  -static -static-libgcc -static-libstdc++ -lmsacm32 -lwinmm -o "$out/sound_win32_test.exe"

export WINEDEBUG=${WINEDEBUG:--all} WINEPREFIX=${WINEPREFIX:-/tmp/wineprefix-sound}
echo "running under Wine"
wine "$out/sound_win32_test.exe"
# Without a sound card the service plays silently; ALSA's null device gives
# Wine a waveOut device, so the device's side runs too.
echo "the service again, with ALSA's null device"
mkdir -p "$out/home"
printf 'pcm.!default {\n  type null\n}\n' > "$out/home/.asoundrc"
HOME="$out/home" wine "$out/sound_win32_test.exe" --gtest_filter='Win32Sound.*'
