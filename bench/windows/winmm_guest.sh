#!/bin/sh
# Runs inside the ALSA guest (tests/windows/run_in_guest.sh --bench starts
# it): a Note On to "VirMIDI 0-0" through the ALSA backend and through
# winmm under Wine, which hands it to the same sequencer port, taking turns
# twice in one boot, since an emulated machine drifts from run to run.
#   winmm_guest.sh BENCH_ALSA BENCH_WINMM_EXE WINE_PREFIX
set -eu
alsa=$1
export WINEPREFIX=$3 WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A program run from the shared folder reads back empty pages in the guest.
cp "$2" /tmp/bench_winmm.exe
# Wine 8 ends any process that loaded its ALSA MIDI driver with a
# segmentation fault of its own (status 139), after the work is done.
winmm() {
  status=0
  wine /tmp/bench_winmm.exe >"$1" 2>&1 || status=$?
  [ $status = 0 ] || [ $status = 139 ] || { cat "$1"; exit 1; }
}
# Wine's first start in the guest fills in its services; not timed.
winmm /tmp/warm.txt
for round in 1 2; do
  echo "== round $round"
  "$alsa" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
  # Wine's services inherit a pipe and keep it open: its output goes to a file.
  winmm /tmp/winmm.txt
  grep "Note On" /tmp/winmm.txt
done
wineserver --kill
