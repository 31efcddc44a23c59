#!/usr/bin/python3
"""Draws the pictures of docs/: the architecture drawing from
docs/architecture.dot (Graphviz), and the benchmarks' plots from the newest
result file of each benchmark in docs/bench-results/ (matplotlib). Debian's
own Python, where python3-matplotlib lives:  scripts/install-deps --docs

    scripts/draw-docs.py [architecture] [plots]      (both when none is named)
"""

import glob
import json
import os
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
DOCS = os.path.join(ROOT, "docs")
RESULTS = os.path.join(DOCS, "bench-results")
PLOTS = os.path.join(DOCS, "plots")

OURS, PEER, FLOOR = "#2a7ab0", "#d9822b", "#8a8a8a"
SERVERS = {"jack": "JACK", "pipewire": "PipeWire", "pulseaudio": "PulseAudio"}


def architecture():
    source = os.path.join(DOCS, "architecture.dot")
    target = os.path.join(DOCS, "architecture.svg")
    svg = subprocess.run(["dot", "-Tsvg", source], capture_output=True, text=True,
                         check=True).stdout
    with open(target, "w") as f:
        f.write(svg)
    print(os.path.relpath(target, ROOT))


def newest(benchmark, variant=""):
    """The newest results file of a benchmark (its name carries the date),
    or None."""
    pattern = "-".join(p for p in (benchmark, variant) if p) + "-2*.json"
    found = sorted(glob.glob(os.path.join(RESULTS, pattern)))
    if not found:
        return None
    with open(found[-1]) as f:
        record = json.load(f)
    record["file"] = os.path.relpath(found[-1], DOCS)
    return record


def source_line(records):
    """Where the figures come from, for the foot of a plot."""
    lines = []
    for r in records:
        m = r["machine"]
        lines.append(f"{r['file']}: {r['date'][:10]}, commit {r['commit'][:7]}"
                     f"{' + changes' if r['uncommitted_changes'] else ''}, "
                     f"{m['cores']} × {m['cpu']}, {m['system']}")
    return "\n".join(lines)


def finish(figure, name, records):
    import matplotlib.pyplot as plt
    figure.text(0.01, 0.005, source_line(records), fontsize=7, color="#555555",
                va="bottom", ha="left")
    os.makedirs(PLOTS, exist_ok=True)
    target = os.path.join(PLOTS, name)
    figure.savefig(target, metadata={"Date": None})
    plt.close(figure)
    print(os.path.relpath(target, ROOT))


def goal_line(axis, goal, label):
    axis.axvline(goal, color="#b03030", linestyle="--", linewidth=1)
    axis.text(goal, 0.01, f" {label}", color="#b03030", fontsize=8, va="bottom", ha="left",
              transform=axis.get_xaxis_transform())


def boxes(axis, groups, colours, goal=None, goal_label=""):
    """One box a group of samples, with every sample drawn beside it."""
    import random
    labels = [g[0] for g in groups]
    data = [g[1] for g in groups]
    parts = axis.boxplot(data, vert=False, whis=(5, 95), showfliers=False, widths=0.5,
                         patch_artist=True, medianprops={"color": "black"})
    for patch, colour in zip(parts["boxes"], colours):
        patch.set_facecolor(colour)
        patch.set_alpha(0.45)
    jitter = random.Random(1)
    for i, (values, colour) in enumerate(zip(data, colours), start=1):
        if len(values) > 60:
            continue  # the box says it; a dot a sample would only weigh the file down
        axis.scatter(values, [i + jitter.uniform(-0.18, 0.18) for _ in values], s=6,
                     color=colour, alpha=0.7, linewidths=0)
    axis.set_yticks(range(1, len(labels) + 1), labels)
    axis.invert_yaxis()
    if goal is not None:
        goal_line(axis, goal, goal_label)


def key_to_sound():
    import matplotlib.pyplot as plt
    panels = [(r, title, goal, goal_label) for r, title, goal, goal_label in (
        (newest("key_to_sound", "jack"), "JACK, dummy driver, 128-frame periods", 2.67 + 1,
         "one period + 1 ms"),
        (newest("key_to_sound", "pipewire"), "PipeWire + WirePlumber, null sink", 5.33 + 1,
         "one quantum + 1 ms"),
    ) if r]
    latency = newest("key_latency")
    if not panels and not latency:
        return
    rows = len(panels) + (1 if latency else 0)
    figure, axes = plt.subplots(rows, 1, figsize=(8, 2.3 * rows + 0.8), squeeze=False,
                                layout="constrained")
    figure.get_layout_engine().set(h_pad=0.15)
    for axis, (r, title, goal, goal_label) in zip(axes[:, 0], panels):
        players = r["figures"]["players"]
        groups, colours = [], []
        for name, p in players.items():
            colour = OURS if name == "Tessaline" else PEER
            groups += [(f"{name}: note's start", p["key_to_start_ms"]),
                       (f"{name}: above −60 dBFS", p["key_to_heard_ms"])]
            colours += [colour, colour]
        boxes(axis, groups, colours, goal, goal_label)
        axis.set_title(f"A key to its sound: {title}", fontsize=10, loc="left")
        axis.set_xlabel("ms from the key sent through XTest (box: quartiles; "
                        "whiskers: 5th–95th percentile)", fontsize=8)
    if latency:
        axis = axes[len(panels), 0]
        players = latency["figures"]["players"]
        names = {"program": "Tessaline", "reference": "reference window"}
        groups = [(f"{names[w]}: press → Note On", p["press_to_note_on_ms"])
                  for w, p in players.items()]
        groups += [(f"{names[w]}: release → Note Off", p["release_to_note_off_ms"])
                   for w, p in players.items()]
        colours = [OURS if "Tessaline" in g[0] else PEER for g in groups]
        boxes(axis, groups, colours)
        axis.set_title("A key to its MIDI message at a JACK port (realtime server)",
                       fontsize=10, loc="left")
        axis.set_xlabel("ms, stamped on JACK's clock", fontsize=8)
    records = [r for r, *_ in panels] + ([latency] if latency else [])
    figure.get_layout_engine().set(rect=(0, 0.03 * len(records), 1, 1 - 0.03 * len(records)))
    finish(figure, "key-to-sound.svg", records)


def at_rest():
    import matplotlib.pyplot as plt
    groups, records = [], []
    for variant, server in (("jack", "JACK"), ("pipewire", "PipeWire")):
        r = newest("key_to_sound", variant)
        if not r:
            continue
        records.append(r)
        for name, p in r["figures"]["players"].items():
            groups.append((f"{server}: {name}", p["rest_cpu_percent"],
                           OURS if name == "Tessaline" else PEER))
        if "floor" in r["figures"]:
            groups.append((f"{server}: bare client (floor)",
                           r["figures"]["floor"]["rest_cpu_percent"], FLOOR))
    stacks = newest("audio_stacks")
    if stacks:
        records.append(stacks)
        for stack, s in stacks["figures"]["stacks"].items():
            server = SERVERS.get(stack, stack)
            groups.append((f"{server}, audio_stacks: Tessaline", [s["rest_cpu_percent"]], OURS))
            groups.append((f"{server}, audio_stacks: bare client (floor)",
                           [s["floor_cpu_percent"]], FLOOR))
    threads = newest("rest_threads")
    if threads:
        records.append(threads)
        rounds = threads["figures"]["rounds"]
        groups.append(("JACK, rest_threads: Tessaline",
                       [r["tessaline"]["cpu_percent"] for r in rounds], OURS))
        groups.append(("JACK, rest_threads: bare client",
                       [r["bare JACK client"]["cpu_percent"] for r in rounds], FLOOR))
    if not groups:
        return
    figure, axis = plt.subplots(figsize=(8, 0.32 * len(groups) + 1.6), layout="constrained")
    for i, (label, values, colour) in enumerate(groups):
        axis.scatter(values, [i] * len(values), color=colour, s=28, zorder=3)
        axis.hlines(i, min(values), max(values), color=colour, linewidth=2, alpha=0.5)
    axis.set_yticks(range(len(groups)), [g[0] for g in groups], fontsize=8)
    axis.invert_yaxis()
    goal_line(axis, 0.2, "goal 0.2 %")
    axis.set_xlim(left=0)
    axis.grid(axis="x", color="#dddddd")
    axis.set_title("At rest, sound ready and silent: CPU time of all the player's\n"
                   "threads, beside a bare client of the same server (a dot a round)",
                   fontsize=10, loc="left")
    axis.set_xlabel("% of one core", fontsize=8)
    figure.get_layout_engine().set(rect=(0, 0.025 * len(records), 1, 1 - 0.025 * len(records)))
    finish(figure, "at-rest.svg", records)


def start_up():
    import matplotlib.pyplot as plt
    groups, records = [], []
    r = newest("key_to_sound", "jack")
    if r and "startup" in r["figures"]:
        records.append(r)
        names = {"Tessaline": "Tessaline", "reference": "reference window"}
        for name, s in r["figures"]["startup"].items():
            colour = OURS if name == "Tessaline" else PEER
            groups.append((f"{names[name]}: on screen", s["shown_ms"], colour))
            groups.append((f"{names[name]}: ready to play", s["ready_ms"], colour))
    stacks = newest("audio_stacks")
    if stacks:
        records.append(stacks)
        for stack, s in stacks["figures"]["stacks"].items():
            groups.append((f"Tessaline on {SERVERS.get(stack, stack)}: window shown",
                           s["startup_ms"], OURS))
    memory = newest("startup_memory")
    if memory:
        records.append(memory)
        groups.append(("Tessaline, startup_memory: shown and active",
                       memory["figures"]["startup_ms"], OURS))
    if not groups:
        return
    figure, axis = plt.subplots(figsize=(8, 0.42 * len(groups) + 1.6), layout="constrained")
    boxes(axis, [(g[0], g[1]) for g in groups], [g[2] for g in groups], 200, "goal 200 ms")
    axis.set_xlim(left=0)
    axis.set_title("Start-up under Xvfb and openbox, the JACK server running",
                   fontsize=10, loc="left")
    axis.set_xlabel("ms from starting the process", fontsize=8)
    figure.get_layout_engine().set(rect=(0, 0.03 * len(records), 1, 1 - 0.03 * len(records)))
    finish(figure, "start-up.svg", records)


def plots():
    import matplotlib
    matplotlib.use("svg")
    matplotlib.rcParams.update({"svg.hashsalt": "tessaline", "svg.fonttype": "none",
                                "font.family": "DejaVu Sans", "font.size": 9})
    key_to_sound()
    at_rest()
    start_up()


def main():
    wanted = sys.argv[1:] or ["architecture", "plots"]
    for name in wanted:
        {"architecture": architecture, "plots": plots}[name]()
    return 0


if __name__ == "__main__":
    sys.exit(main())
