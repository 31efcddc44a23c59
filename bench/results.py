"""Where a benchmark keeps what it measured: one JSON file a run, with the
date, the commit and the machine beside the figures, so that a figure in
docs/benchmarks.md and a plot drawn from it (scripts/draw-docs.py) can say
when, on what code and where it was taken.

The files go to docs/bench-results/ of this checkout, or to the folder
TESSALINE_BENCH_RESULTS names.
"""

import datetime
import json
import os
import platform
import shlex
import subprocess
import sys

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


def _git(*args):
    try:
        return subprocess.run(["git", "-C", SOURCE, *args], capture_output=True, text=True,
                              check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return ""


def _first(path, key):
    try:
        with open(path) as f:
            for line in f:
                if line.startswith(key):
                    return line.split("=" if "=" in line else ":", 1)[1].strip().strip('"')
    except OSError:
        pass
    return ""


def machine():
    """What the figures were measured on."""
    try:
        virtual = subprocess.run(["systemd-detect-virt"], capture_output=True, text=True
                                 ).stdout.strip()
    except OSError:
        virtual = ""
    memory_kib = _first("/proc/meminfo", "MemTotal").split()
    return {
        "cpu": _first("/proc/cpuinfo", "model name"),
        "cores": os.cpu_count(),
        "memory_gib": round(int(memory_kib[0]) / 2**20, 1) if memory_kib else None,
        "kernel": platform.release(),
        "system": _first("/etc/os-release", "PRETTY_NAME"),
        "virtualization": virtual or "none",
    }


def write(benchmark, figures, variant=""):
    """Writes one run's figures; returns the file's path. The command is the
    one that ran, as typed from the checkout."""
    now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
    commit = _git("rev-parse", "HEAD")
    # Uncommitted changes to what is measured make the commit a poor guide.
    dirty = bool(_git("status", "--porcelain", "--", "src", "bench", "tests", "CMakeLists.txt",
                      "cmake"))
    script = os.path.relpath(os.path.abspath(sys.argv[0]), SOURCE)
    record = {
        "benchmark": benchmark,
        "variant": variant,
        "date": now.isoformat(),
        "commit": commit,
        "uncommitted_changes": dirty,
        "machine": machine(),
        "command": " ".join(shlex.quote(a) for a in ["python3", script, *sys.argv[1:]]),
        "figures": figures,
    }
    folder = os.environ.get("TESSALINE_BENCH_RESULTS",
                            os.path.join(SOURCE, "docs", "bench-results"))
    os.makedirs(folder, exist_ok=True)
    name = "-".join(p for p in (benchmark, variant, now.strftime("%Y%m%d-%H%M%S"),
                                commit[:7]) if p)
    path = os.path.join(folder, name + ".json")
    with open(path, "w") as f:
        json.dump(record, f, indent=1, ensure_ascii=False)
        f.write("\n")
    print(f"\nresults: {os.path.relpath(path)}", flush=True)
    return path
