#!/usr/bin/env bash
# The capture program end to end, from the show's data folder.
#
# usage: capture_tool_test.sh CAPTURE RUN_DIR WORK_DIR CASE
#   CASE determinism: two captures of the same range give the same PNG bytes
#   CASE mp4:         0 to 20 s as an MP4: video and audio streams both last 20 s (within a frame)
#   CASE mp4_bad_music: music that is missing, not music, a folder or a FIFO: a
#                     video without sound, one warning line, exit 0
#   CASE bench:       every rate in the table matches its median; a dash where
#                     the median shows as 0.00 ms
#   CASE usage:       --help exits 0; bad arguments exit 2 with the usage line
set -euo pipefail
capture=$1 rundir=$2 work=$3 case=$4
rm -rf "$work"; mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

case $case in
  determinism)
    # A range inside the opening scene's main phase, every frame from 0 rendered.
    for run in a b; do
      (cd "$rundir" && "$capture" --fps 30 --from 2500 --to 3000 --size 160x120 --png "$work/$run" 2>/dev/null) ||
        fail "capture $run failed"
    done
    count=$(ls "$work/a" | wc -l)
    [ "$count" = 15 ] || fail "$count frames written, not 15"
    diff -r "$work/a" "$work/b" >/dev/null || fail "two captures of one range differ"
    echo "ok: $count frames, identical in two runs" ;;
  mp4)
    command -v ffprobe >/dev/null || fail "ffprobe is missing (Debian package ffmpeg)"
    (cd "$rundir" && "$capture" --from 0 --to 20000 --size 160x120 --mp4 "$work/show.mp4" 2>/dev/null) ||
      fail "capture --mp4 failed"
    for stream in v:0 a:0; do
      d=$(ffprobe -v error -select_streams "$stream" -show_entries stream=duration -of csv=p=0 "$work/show.mp4")
      [ -n "$d" ] || fail "no $stream stream"
      # One frame at 60 fps is 0.0167 s.
      awk -v d="$d" 'BEGIN { exit !(d > 20 - 1/60 && d < 20 + 1/60) }' || fail "stream $stream lasts $d s, not 20"
      echo "stream $stream: $d s"
    done
    echo "ok" ;;
  mp4_bad_music)
    command -v ffprobe >/dev/null || fail "ffprobe is missing (Debian package ffmpeg)"
    for what in missing text folder fifo; do
      data=$work/data_$what
      mkdir -p "$data"
      cp "$rundir/megadata.rar" "$data/"
      case $what in
        text)   printf 'not music %.0s' $(seq 500) >"$data/musik.mp3" ;;
        folder) mkdir "$data/musik.mp3" ;;
        fifo)   mkfifo "$data/musik.mp3" ;;
      esac
      status=0
      # The time limit only turns a wait on the FIFO into a failure.
      timeout 120 "$capture" --data "$data" --to 500 --size 64x48 --mp4 "$work/$what.mp4" 2>"$work/$what.err" ||
        status=$?
      [ "$status" = 0 ] || fail "$what: exit $status: $(cat "$work/$what.err")"
      said=$(grep -c "musik.mp3" "$work/$what.err" || true)
      [ "$said" = 1 ] && grep -q "musik.mp3 .*: the video has no sound$" "$work/$what.err" ||
        fail "$what: not one warning about the music: $(cat "$work/$what.err")"
      [ -n "$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_type -of csv=p=0 "$work/$what.mp4")" ] ||
        fail "$what: no video stream"
      [ -z "$(ffprobe -v error -select_streams a -show_entries stream=codec_type -of csv=p=0 "$work/$what.mp4")" ] ||
        fail "$what: an audio stream"
      echo "$what: $(grep musik.mp3 "$work/$what.err")"
    done
    echo "ok" ;;
  bench)
    (cd "$rundir" && "$capture" --bench --fps 2 --size 32x24 >"$work/table" 2>/dev/null) || fail "capture --bench failed"
    grep -q "^(nothing draws)" "$work/table" || fail "no row for the time nothing draws: $(cat "$work/table")"
    # Each row: ... median worst fps | quad median, worst, fps | ratio. A rate is a dash
    # exactly where its median prints as 0.00, else 1000 / median within the median's rounding.
    awk -F' [|] ' 'NR > 2 {
        n = split($1, scene, " "); split($2, quad, " ")
        if (!check(scene[n - 2], scene[n]) || !check(quad[1], quad[3])) { print "bad row: " $0; bad = 1 }
      }
      function check(median, fps) {
        if (median == "0.00") return fps == "-"
        if (fps == "-") return 0
        return fps + 0 >= int(1000 / (median + 0.005)) && fps + 0 <= 1000 / (median - 0.005) + 1
      }
      END { exit bad }' "$work/table" || fail "$(cat "$work/table")"
    cat "$work/table"
    echo "ok" ;;
  usage)
    "$capture" --help | grep -q -- "--bench" || fail "--help does not list --bench"
    for args in "" "--png" "--fps 0 --bench" "--size 3x4 --bench" "--png a --bench" "--from 5 --to 5 --bench" "--what"; do
      status=0
      # shellcheck disable=SC2086
      "$capture" $args >/dev/null 2>"$work/err" || status=$?
      [ "$status" = 2 ] || fail "'$args' exits $status, not 2"
      grep -q "^usage: capture" "$work/err" || fail "'$args' gives no usage line"
    done
    # No data here, none beside the program: one line naming what is missing.
    status=0
    (cd "$work" && "$capture" --data "$work" --bench >/dev/null 2>"$work/err") || status=$?
    [ "$status" = 1 ] || fail "a folder without megadata.rar exits $status, not 1"
    grep -q "no megadata.rar" "$work/err" || fail "nothing said about the missing archive"
    # Without ffmpeg on PATH, --mp4 says so in one line.
    status=0
    (cd "$rundir" && PATH=/nonexistent "$capture" --mp4 "$work/x.mp4" 2>"$work/err") || status=$?
    [ "$status" = 1 ] && grep -q "ffmpeg" "$work/err" && [ "$(wc -l <"$work/err")" = 1 ] ||
      fail "without ffmpeg: exit $status, said: $(cat "$work/err")"
    echo "ok" ;;
esac
