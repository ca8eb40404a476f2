#!/bin/sh
# Frame times per scene through Mesa's GL 1.1 and through our GL layer over
# OpenGL ES 2, from capture --bench in the two builds, one size after the
# other, the two paths alternating so a busy machine weighs on both alike.
#   gl_paths.sh GL11_BUILD LAYER_BUILD [WxH ...]
# Prints, per size, each scene's median frame time and frame rate through both
# and the layer's time over GL 1.1's.
set -eu
[ $# -ge 2 ] || { echo "usage: $0 GL11_BUILD LAYER_BUILD [WxH ...]" >&2; exit 2; }
gl11=$(cd "$1" && pwd)
layer=$(cd "$2" && pwd)
shift 2
[ $# -gt 0 ] || set -- 640x480 1280x720
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT INT TERM

bench() { # build size file
    (cd "$1/run" && xvfb-run -a -s "-screen 0 1920x1080x24" ../bin/capture --bench --size "$2") > "$3"
}

for size in "$@"; do
    bench "$gl11" "$size" "$out/gl11"
    bench "$layer" "$size" "$out/layer"
    echo "capture --bench at $size: median frame time per scene (ms) and frames per second"
    # Rows of the capture table: scene, window, frames, median, worst, fps | quad...
    # A row of capture's table: the scene's name (which may hold spaces), its
    # window (start-end), frames, median ms, worst ms, fps | the quad's columns.
    awk '
        function parse(line) {
            if (!match(line, / [0-9]+-[0-9]+ /)) return 0
            name = substr(line, 1, RSTART - 1); sub(/ +$/, "", name)
            split(substr(line, RSTART), f, / +/)
            ms = f[4]; fps = f[6]; return 1
        }
        FNR == NR { if (parse($0)) { t[name] = ms; r[name] = fps } next }
        parse($0) && (name in t) {
            if (!shown++) printf "%-36s %10s %6s | %10s %6s | %12s\n", "scene", "GL 1.1 ms", "fps", "layer ms", "fps", "layer/GL 1.1"
            printf "%-36s %10.2f %6s | %10.2f %6s | %12s\n", name, t[name], r[name], ms, fps, (t[name] > 0 ? sprintf("%.2f", ms / t[name]) : "-")
        }' "$out/gl11" "$out/layer"
    echo
done
