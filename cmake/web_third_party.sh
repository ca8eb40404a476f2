#!/bin/sh
# The C libraries the browser build links, built for WebAssembly from
# Debian's own source packages: libmpg123 (MP3) and libjpeg-turbo's TurboJPEG
# (JPEG), the same versions the Linux build links, with Debian's patches, so
# the browser decodes to the same samples and pixels.
#
#   web_third_party.sh CACHE_DIR
#
# CACHE_DIR/prefix gets include/ and lib/ (libmpg123.a, libturbojpeg.a). Once
# both are there for the versions the machine has, nothing is fetched or
# built again, so the browser build then works offline; delete CACHE_DIR to
# start over. Sources come only from Debian's archive, through apt with a
# private state under CACHE_DIR/apt (the machine's apt configuration is left
# alone).
set -eu

if [ $# -ne 1 ] || [ "$1" = --help ]; then
  echo "usage: web_third_party.sh CACHE_DIR"
  [ $# -eq 1 ] && exit 0 || exit 2
fi
mkdir -p "$1"
cache=$(cd "$1" && pwd)
prefix=$cache/prefix
stamp=$prefix/.complete

# The versions the Linux build links, so both decode alike; the source
# package that built each library names them.
source_of() { dpkg-query -W -f='${source:Package}=${source:Version}\n' "$1" 2>/dev/null | head -n 1; }
mpg123_src=$(source_of libmpg123-0)
jpeg_src=$(source_of libturbojpeg0)
[ -n "$mpg123_src" ] || mpg123_src=mpg123
[ -n "$jpeg_src" ] || jpeg_src=libjpeg-turbo

# Built before from the same versions: nothing to do (the stamp names them).
if [ "$(cat "$stamp" 2>/dev/null)" = "$mpg123_src $jpeg_src" ] && [ -f "$prefix/lib/libmpg123.a" ] &&
   [ -f "$prefix/lib/libturbojpeg.a" ]; then
  exit 0
fi
rm -f "$stamp"

# emcc's optimiser runs on this machine's node, which finds Debian's node
# modules only through NODE_PATH; emconfigure runs test programs in node,
# which must not try its experimental fetch.
export NODE_PATH=/usr/share/nodejs
export NODE_OPTIONS=--no-experimental-fetch
jobs=${JOBS:-2}

# ---- Fetch ---------------------------------------------------------------

apt_dir=$cache/apt
downloads=$cache/downloads
rm -rf "$downloads"
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$downloads"
cat > "$apt_dir/sources.list" <<'EOF'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
EOF
apt_private() {
  apt-get -q -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/parts" \
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User=root "$@"
}

echo "third_party: fetching the sources of $mpg123_src and $jpeg_src from Debian"
apt_private update >/dev/null
# apt checks the .dsc files against the archive's signed index. mpg123's
# upstream signature (.asc) is listed but not in the archive, so apt reports
# a failed download; what matters is checked below, file by file.
(cd "$downloads" && apt_private source --download-only "$mpg123_src" "$jpeg_src") || true

# Every tarball a .dsc lists must be there with the SHA-256 it records
# (detached upstream signatures excepted: they are not unpacked).
verify_dsc() {
  dsc=$1
  [ -f "$dsc" ] || { echo "third_party: $dsc was not fetched" >&2; exit 1; }
  sed -n '/^Checksums-Sha256:/,/^[^ ]/p' "$dsc" | grep '^ ' | while read -r sum size name; do
    case "$name" in *.asc) continue ;; esac
    [ -f "$downloads/$name" ] || { echo "third_party: $name was not fetched" >&2; exit 1; }
    echo "$sum  $downloads/$name" | sha256sum -c --quiet - || { echo "third_party: $name is damaged" >&2; exit 1; }
  done || exit 1
}

# Unpacks a source package as dpkg-source would: the upstream tarball, then
# debian/ over it, then Debian's patches in the order of their series.
unpack() {
  package=$1
  dsc=$(ls "$downloads/${package}"_*.dsc | head -n 1)
  verify_dsc "$dsc"
  tree=$cache/src/$package
  rm -rf "$tree"
  mkdir -p "$tree"
  orig=$(ls "$downloads/${package}"_*.orig.tar.* | grep -v '\.asc$' | head -n 1)
  tar -xf "$orig" -C "$tree" --strip-components=1
  tar -xf "$(ls "$downloads/${package}"_*.debian.tar.* | head -n 1)" -C "$tree"
  if [ -f "$tree/debian/patches/series" ]; then
    sed -e 's/#.*//' "$tree/debian/patches/series" | while read -r patch options; do
      [ -n "$patch" ] || continue
      patch -d "$tree" -s -p1 ${options:-} < "$tree/debian/patches/$patch"
    done
  fi
  echo "$tree"
}

mkdir -p "$prefix/include" "$prefix/lib"

# ---- libmpg123 -----------------------------------------------------------
# The portable C synth (no assembly), no output modules, no network: the
# library alone, static.

mpg123_tree=$(unpack mpg123)
echo "third_party: building libmpg123"
build_mpg123() {
  cd "$mpg123_tree" &&
  emconfigure ./configure --prefix="$prefix" --disable-shared --enable-static \
    --with-cpu=generic_fpu --disable-modules --with-audio=dummy --enable-network=no &&
  emmake make -j"$jobs" src/libmpg123/libmpg123.la &&
  cp src/libmpg123/.libs/libmpg123.a "$prefix/lib/" &&
  cp src/libmpg123/mpg123.h src/libmpg123/fmt123.h "$prefix/include/"
}
(build_mpg123) > "$cache/mpg123-build.log" 2>&1 ||
  { echo "third_party: libmpg123 did not build; see $cache/mpg123-build.log" >&2; exit 1; }

# ---- libjpeg-turbo (TurboJPEG) ---------------------------------------------
# No SIMD (there is none for WebAssembly), static libraries only.

jpeg_tree=$(unpack libjpeg-turbo)
echo "third_party: building libjpeg-turbo"
# The type sizes are WebAssembly's (wasm32): CMake's own probe would run a
# test program, which fails under the cross build and reads as nonsense.
build_jpeg() {
  build=$cache/build/libjpeg-turbo
  rm -rf "$build" &&
  emcmake cmake -S "$jpeg_tree" -B "$build" -DCMAKE_BUILD_TYPE=Release -DWITH_SIMD=OFF -DENABLE_SHARED=OFF \
    -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON -DWITH_JAVA=OFF \
    -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4 &&
  cmake --build "$build" -j "$jobs" --target turbojpeg-static &&
  cp "$build/libturbojpeg.a" "$prefix/lib/" &&
  cp "$jpeg_tree/turbojpeg.h" "$prefix/include/"
}
(build_jpeg) > "$cache/jpeg-build.log" 2>&1 ||
  { echo "third_party: libjpeg-turbo did not build; see $cache/jpeg-build.log" >&2; exit 1; }

echo "$mpg123_src $jpeg_src" > "$stamp"
echo "third_party: libmpg123.a and libturbojpeg.a in $prefix/lib"
