"""The audio servers a desktop runs, started under a session (PulseAudio
with a null sink; PipeWire, WirePlumber and pipewire-pulse), and a held
note recorded where the program plays it, held again when the machine
itself stalled.

A shared virtual machine now and then stops running anything for several
milliseconds, long enough for any audio program to miss a buffer. The
stall probe (tests/tools/stall_probe.cpp) watches for that during each
hold: a gap in a hold when the machine stalled tells nothing, and the key
is held again (a few times at most); a gap when it did not fails at once.
"""

import array
import json
import os
import signal
import subprocess
import time
import wave

from . import sound
from .processes import Failure, Process, wait_for
from .recorders import Recorder
from .sound import RATE

# A stall shorter than this cannot cost a buffer of either server here.
STALL_MS = 4

HOLDS = 6

class Gaps(Failure):
    """Silence inside a held note."""

def ok(session, argv):
    return subprocess.run(argv, env=session.env, capture_output=True, timeout=10).returncode == 0

def start_pulseaudio(session, meanwhile=None):
    """PulseAudio with a null sink as the default one; `meanwhile` runs as
    soon as it is launched."""
    session.processes.append(Process("pulseaudio", [
        "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--log-target=stderr",
        "-L", "module-native-protocol-unix", "-L", "module-null-sink sink_name=tsink"],
        session.env))
    if meanwhile:
        meanwhile()
    wait_for("PulseAudio to answer", lambda: ok(session, ["pactl", "info"]))
    session.run(["pactl", "set-default-sink", "tsink"])

PIPEWIRE = ("pipewire", "wireplumber", "pipewire-pulse")

def start_pipewire(session):
    """PipeWire, WirePlumber and pipewire-pulse on the session's bus."""
    start_pipewire_servers(session, PIPEWIRE)

def start_pipewire_servers(session, names, meanwhile=None):
    """Starts the servers of `names` that are not running, then a null sink
    as the default one; `meanwhile` runs as soon as they are launched."""
    for name in names:
        session.processes.append(Process(name, [name], session.env))
    if meanwhile:
        meanwhile()
    wait_for("PipeWire to answer", lambda: ok(session, ["pw-cli", "info", "0"]))
    wait_for("pipewire-pulse to answer", lambda: ok(session, ["pactl", "info"]))
    session.run(["pactl", "load-module", "module-null-sink", "sink_name=tsink"])
    wait_for("the null sink", lambda: "tsink" in session.run(["pactl", "list", "short", "sinks"]))
    session.run(["pactl", "set-default-sink", "tsink"])

def record_held_key(session, app, stack, hold=1.0):
    """Holds C3 (key 38) for `hold` seconds while recording what the program
    plays: at a JACK client on JACK, at the null sink's monitor otherwise
    (pw-record on PipeWire: its PulseAudio emulation records a null sink's
    monitor at a third of real time here; parec on PulseAudio). Returns the
    left and right channels as 16-bit values."""
    path = os.path.join(session.tmp, "recording")
    if stack == "pipewire":
        # WirePlumber links the program's stream to the sink in its own
        # time: after a restart, and under load, seconds after the stream
        # appears.
        wait_for("the program's stream linked to the null sink",
                 lambda: {("tessaline-synth:output_FL", "tsink:playback_FL"),
                          ("tessaline-synth:output_FR", "tsink:playback_FR")} <= links(session))
    if stack == "jack":
        recorder = Recorder(session.build, f"rec{time.monotonic_ns() % 10**6}", session.env,
                                synth_ports(session), raw=path)
    else:
        if stack == "pipewire":
            argv = ["pw-record", "-P", "{ stream.capture.sink=true }", "--target", "tsink",
                    "--rate", str(RATE), "--channels", "2", "--format", "s16", path]
        else:
            argv = ["parec", "-d", "tsink.monitor", f"--rate={RATE}", "--channels=2",
                    "--format=s16le", "--file-format=wav", path]
        recorder = subprocess.Popen(argv, env=session.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
    try:
        # The JACK recorder is ready once connected. The others hear the
        # monitor once linked to it (by WirePlumber, on PipeWire) and driven:
        # then their file grows. Under load that took longer than the half
        # second once waited here, and the note was over before it was heard.
        if stack != "jack":
            wait_for("the recorder to hear the sink's monitor",
                     lambda: hears_monitor(session, stack, recorder, path))
        app.xdotool("keydown", "38")
        time.sleep(hold)
        app.xdotool("keyup", "38")
        time.sleep(0.5)
    finally:
        if stack == "jack":
            recorder.stop()
        else:
            recorder.send_signal(signal.SIGINT)
            recorder.wait(5)
    if stack == "jack":
        floats = array.array("f")
        with open(path, "rb") as f:
            floats.frombytes(f.read())
        samples = array.array("h", (max(-32768, min(32767, int(v * 32767))) for v in floats))
    else:
        samples = array.array("h")
        with wave.open(path) as recording:
            samples.frombytes(recording.readframes(recording.getnframes()))
    return samples[0::2], samples[1::2]

def hears_monitor(session, stack, recorder, path):
    """Whether the recorder writing `path` gets frames from the null sink's
    monitor: on PipeWire linked to it, and a tenth of a second of frames
    past the file's header written."""
    if recorder.poll() is not None:
        raise Failure(f"{recorder.args[0]} exited with status {recorder.returncode} "
                      "before hearing the sink's monitor")
    if stack == "pipewire" and not {("tsink:monitor_FL", "pw-record:input_FL"),
                                    ("tsink:monitor_FR", "pw-record:input_FR")} <= links(session):
        return False
    try:
        return os.path.getsize(path) > 4096 + 4 * RATE // 10
    except FileNotFoundError:
        return False

def links(session):
    """PipeWire's links, as (output port, input port) pairs, "node:port"
    each."""
    pairs, port = set(), None
    for line in session.run(["pw-link", "--links"]).splitlines():
        if line.strip().startswith("|->"):
            pairs.add((port, line.split("|->", 1)[1].strip()))
        elif line.strip() and not line[0].isspace():
            port = line.strip()
    return pairs

def synth_ports(session):
    return wait_for("the synthesizer's JACK ports", lambda: [
        p for p in session.jack_ports() if p.startswith("Tessaline-synth:")])

def check_recording(left, right):
    start = sound.onset(left)
    if start is None:
        raise Failure("nothing was heard at the sink's monitor")
    # While the key is held (the key goes up a second after it went down).
    stretches = sound.silent_stretches(left, right, start + RATE // 50,
                                       min(len(left), start + int(0.8 * RATE)))
    if stretches:
        raise Gaps(f"{len(stretches)} stretches of silence while the key was held: "
                   f"{stretches[:8]}")
    strongest = sound.strongest(left, start + RATE // 10)
    if not 258 <= strongest <= 265:
        raise Failure(f"the strongest frequency near C3 is {strongest} Hz, not 261.6 Hz")
    return strongest

def hold_until_clean(session, app, stack):
    probe = next((p for p in session.processes if p.name == "stall probe"), None)
    if probe is None:
        probe = Process("stall probe",
                        [os.path.join(session.build, "stall_probe"), str(STALL_MS)], session.env)
        session.processes.append(probe)
        wait_for("the stall probe", lambda: "ready" in probe.snapshot())
    for hold in range(1, HOLDS + 1):
        if hold > 1:
            time.sleep(2)  # the last note has died away
        mark = len(probe.snapshot())
        left, right = record_held_key(session, app, stack)
        stalls = [float(line.split()[2]) for line in probe.snapshot()[mark:]
                  if line.startswith("stall ")]
        try:
            return f"{check_recording(left, right)} Hz, no dropout (hold {hold})"
        except Gaps as gaps:
            if not stalls:
                raise Gaps(f"{gaps}, and the machine never stalled") from None
            print(f"{stack}, hold {hold}: {gaps}; the machine stalled meanwhile "
                  f"(longest {max(stalls)} ms); held again", flush=True)
    raise Failure(f"the machine stalled during each of {HOLDS} holds that had gaps")

def tessaline_streams(session):
    """The program's playback streams on PipeWire: (node name, client API)."""
    # Run as a server that has just come back adds its objects, pw-dump
    # printed more after its array: the array is the dump.
    nodes, _ = json.JSONDecoder().raw_decode(session.run(["pw-dump"]))
    return [(props.get("node.name"), props.get("client.api"))
            for props in (n.get("info", {}).get("props", {}) for n in nodes
                          if n.get("type") == "PipeWire:Interface:Node")
            if props.get("application.name") == "Tessaline"]
