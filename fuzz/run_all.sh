#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a while.
#
# usage: fuzz/run_all.sh BUILD_DIR SECONDS [PARALLEL]
#
# PARALLEL targets run at a time (default 1). Each target starts from its seed
# folder in the repository plus what earlier runs found
# (BUILD_DIR/fuzz/corpus/NAME, kept out of the repository so the committed
# seeds stay small). Work runs in a forked child, so a timeout or an
# out-of-memory input is saved under BUILD_DIR/fuzz/findings/NAME/ and the run
# goes on; a crash is saved there too and ends that target's run. A summary
# line per target follows, and the exit status is 1 when anything was found.
# FUZZ_TIMEOUT sets the seconds one input may take (default 10; raise it when
# the machine is busy, or a starved input reads as a hang).
set -uo pipefail
build=$1 seconds=$2 parallel=${3:-1}
timeout=${FUZZ_TIMEOUT:-10}
targets=$build/fuzz/targets.txt
[ -f "$targets" ] || { echo "no fuzz targets in $build: build the fuzz preset first" >&2; exit 2; }

run_target() {
  local name=$1 seeds=$2
  local corpus=$build/fuzz/corpus/$name findings=$build/fuzz/findings/$name
  local log=$build/fuzz/$name.log
  mkdir -p "$corpus" "$findings"
  echo "== $name: $seconds s (seeds: ${seeds:-none})" >&2
  # The seed folder is one path (it may hold spaces), or none.
  "$build/fuzz/$name" -fork=1 -ignore_timeouts=1 -ignore_ooms=1 -ignore_crashes=0 \
    -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" ${seeds:+"$seeds"} >"$log" 2>&1
}

summarise() {
  local name=$1
  local findings=$build/fuzz/findings/$name log=$build/fuzz/$name.log
  local runs artifacts line
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | awk '{s += $2} END {print s + 0}')
  [ "$runs" = 0 ] && runs=$(grep -oE '#[0-9]+' "$log" | tail -n 1 | tr -d '#')
  artifacts=$(find "$findings" -type f | wc -l)
  line="$name: ${runs:-?} runs in $seconds s, $artifacts findings"
  [ "$artifacts" -gt 0 ] && line="$line in $findings"
  echo "$line"
  [ "$artifacts" -eq 0 ]
}

names=()
while read -r name seeds; do
  [ -n "$name" ] || continue
  names+=("$name")
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
  run_target "$name" "$seeds" &
done <"$targets"
wait

found=0
for name in "${names[@]}"; do summarise "$name" || found=1; done
exit $found
