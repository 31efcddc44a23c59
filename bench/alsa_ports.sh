#!/bin/sh
# Runs inside the ALSA guest: the Note On benchmark with one VirMIDI card
# (4 ports) and with four (16 ports), taking turns twice, since an emulated
# machine drifts from one run to the next.
#   ALSA_GUEST_MODULES=snd-virmidi ../shared/tools/alsa-guest/alsa-guest bench/alsa_ports.sh build
set -e
build=${1:-build}
for round in 1 2; do
  for cards in 1,0,0,0 1,1,1,1; do
    rmmod snd_virmidi
    insmod /run/modules/snd-virmidi.ko enable=$cards
    echo "== round $round, cards $cards"
    "$build/bench_alsa" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
  done
done
