#!/bin/sh
# Runs the ALSA tests in the guest that has a real sequencer.
#   run_in_guest.sh GUEST_TOOL PYTHON SOURCE_DIR BUILD_DIR unit|e2e|devices
# The guest sees this machine's / read-only, but with /tmp and /run empty,
# and the folder it is started in read-write. A checkout under /tmp or /run
# is therefore staged first, the few files the tests need, under /var/tmp.
# The guest starts with an environment of its own: the sanitizers' options
# are handed over explicitly, their suppressions from where the guest sees
# them.
set -eu
tool=$1 python=$2 src=$3 build=$4 mode=$5
stage=
case "$src:$build" in
  /tmp/*|/run/*|*:/tmp/*|*:/run/*)
    stage=$(mktemp -d /var/tmp/tessaline-alsa.XXXXXX)
    trap 'rm -rf "$stage"' EXIT
    mkdir -p "$stage/build" "$stage/tests"
    cp "$build/tst_alsa_output" "$build/tessaline" "$stage/build/"
    cp -r "$src/tests/alsa" "$src/tests/harness" "$src/tests/lsan.supp" "$stage/tests/"
    src=$stage build=$stage/build ;;
esac
cd "$src"
# The sound card first: it is card 0, the one ALSA's default device plays.
case $mode in
  devices) export ALSA_GUEST_MODULES="snd-pcm snd-aloop snd-virmidi" ;;
  *) export ALSA_GUEST_MODULES=snd-virmidi ;;
esac
lsan=$(printf '%s' "${LSAN_OPTIONS:-}" | sed "s|suppressions=[^:]*|suppressions=$src/tests/lsan.supp|")
set -- env ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" LSAN_OPTIONS="$lsan"
status=0
case $mode in
  unit) "$tool" "$@" "$build/tst_alsa_output" || status=$? ;;
  e2e) "$tool" "$@" "$python" "$src/tests/alsa/alsa_e2e.py" "$build" || status=$? ;;
  devices) "$tool" "$@" "$python" "$src/tests/alsa/devices.py" "$build" || status=$? ;;
esac
exit $status
