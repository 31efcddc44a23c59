#!/bin/sh
# Runs tessaline.exe under Wine in the guest that has a real sequencer
# (tests/windows/guest_e2e.py), or with --bench the winmm Note On beside the
# ALSA backend's in the same boot (bench/windows/winmm_guest.sh).
#   run_in_guest.sh GUEST_TOOL SOURCE_DIR BUILD_WINDOWS [--bench BUILD_LINUX]
# Everything the guest needs is staged under /var/tmp: the guest sees this
# machine's / read-only but its /tmp and /run empty, and the Wine prefix must
# be writable there. The prefix is made here, by this machine's Wine, and
# its server waited for: made in the guest it would take minutes.
set -eu
tool=$(realpath "$1") src=$(cd "$2" && pwd) build=$(cd "$3" && pwd)
linux=${5:+$(cd "$5" && pwd)}
stage=$(mktemp -d /var/tmp/tessaline-wine-guest.XXXXXX)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/tests"
cp -r "$src/tests/windows" "$src/tests/harness" "$stage/tests/"

export WINEPREFIX="$stage/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wineboot --init >"$stage/wineboot.log" 2>&1 || { cat "$stage/wineboot.log"; exit 1; }
wineserver --wait

cd "$stage"
export ALSA_GUEST_MODULES=snd-virmidi ALSA_GUEST_TIMEOUT=1500
status=0
if [ "${4:-}" = --bench ]; then
  cp "$build/bench_winmm.exe" "$linux/bench_alsa" "$src/bench/windows/winmm_guest.sh" "$stage/"
  "$tool" sh "$stage/winmm_guest.sh" "$stage/bench_alsa" "$stage/bench_winmm.exe" \
    "$stage/prefix" || status=$?
else
  cp "$build/tessaline.exe" "$stage/"
  "$tool" python3 "$stage/tests/windows/guest_e2e.py" "$stage/tessaline.exe" "$stage/prefix" ||
    status=$?
fi
exit $status
