"""Processes the tests start, and the bounded waits they are driven by.

Every child leads a process group of its own and gets SIGTERM if the driver
dies; stopping one stops its whole group. Every wait is bounded; a wait that
runs out fails with what it waited for.
"""

import ctypes
import os
import signal
import subprocess
import threading
import time


class Failure(Exception):
    pass


def wait_for(what, predicate, timeout=10.0, interval=0.02):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


_libc = ctypes.CDLL("libc.so.6", use_errno=True)
# What the children start and leave behind comes back to this driver, which
# reaps it, instead of lingering as zombies under an init that may not reap.
_libc.prctl(36, 1)  # PR_SET_CHILD_SUBREAPER


def _guard():
    """A process of its own that outlives this driver by a moment: told of
    every process group the driver starts and stops, it ends the groups
    still there when the driver goes without stopping them (CTest's time-out
    kills the driver outright). Returns the pipe's end to tell it by."""
    read_fd, write_fd = os.pipe()
    if os.fork() != 0:
        os.close(read_fd)
        return write_fd
    os.close(write_fd)
    groups = set()
    with os.fdopen(read_fd) as told:
        for line in told:
            pgid = int(line)
            (groups.add if pgid > 0 else groups.discard)(abs(pgid))
    for number in (signal.SIGTERM, signal.SIGKILL):
        for pgid in groups:
            try:
                os.killpg(pgid, number)
            except OSError:
                pass
        time.sleep(0.5 if groups else 0)
    os._exit(0)


_guard_fd = _guard()


def _tell_guard(pgid):
    try:
        os.write(_guard_fd, f"{pgid}\n".encode())
    except OSError:
        pass


def child_setup():
    # The child gets SIGTERM if this driver dies, whatever the reason, and
    # leads a process group of its own: stopping it stops whatever it
    # started too (a compositor's X server, a launcher's bus).
    _libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    os.setpgid(0, 0)


def _group_members(pgid):
    """The live processes of a process group, and its zombies."""
    live, zombies = [], []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[2]) == pgid:
            (zombies if fields[0] == "Z" else live).append((int(entry), int(fields[1])))
    return live, zombies


def described(pid):
    """A process as a failure names it: its PID, its threads' names and its
    command line."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            command = " ".join(a.decode(errors="replace") for a in f.read().split(b"\0") if a)
        threads = []
        for tid in sorted(os.listdir(f"/proc/{pid}/task"), key=int)[:4]:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                threads.append(f.read().strip())
    except OSError:
        return f"{pid} (gone)"
    return f"{pid} [{', '.join(threads)}] {command[:160]}"


def _signal_group(pgid, number):
    try:
        os.killpg(pgid, number)
    except ProcessLookupError:
        pass


def stop_process(proc, bound=3.0, first=signal.SIGTERM):
    """`first` (SIGTERM unless told) to its process group, SIGKILL after
    `bound` seconds; waits, bounded, until the process and everything it
    started are gone. What was still in the group `bound` seconds after the
    process itself ended is killed and named in a Failure."""
    pgid = proc.pid
    _signal_group(pgid, first)
    try:
        proc.wait(bound)
    except subprocess.TimeoutExpired:
        _signal_group(pgid, signal.SIGKILL)
        proc.wait(bound)
    deadline = time.monotonic() + 2 * bound
    left = []
    while True:
        live, zombies = _group_members(pgid)
        for pid, parent in zombies:
            if parent == os.getpid() and pid != proc.pid:
                os.waitpid(pid, os.WNOHANG)
        if not live:
            break
        if time.monotonic() > deadline - bound and not left:
            left = [described(pid) for pid, _ in live]
            _signal_group(pgid, signal.SIGKILL)
        if time.monotonic() > deadline:
            raise Failure(f"still running after {2 * bound:g} s: {left}")
        time.sleep(0.02)
    _tell_guard(-pgid)
    if left:
        raise Failure(f"left running in the process group of {proc.args[0]} "
                      f"{bound:g} s after it ended, killed: {'; '.join(left)}")


# Every Process started and not yet stopped, oldest first.
_running = []


def stop_all():
    """Stops every Process still running (a case that failed half-way may
    leave some); returns them, described, for the failure that names them."""
    left = []
    for process in reversed(list(_running)):
        if process.running():
            left.append(f"{process.name}: {described(process.proc.pid)}")
        try:
            process.stop()
        except Failure as failure:
            left.append(str(failure))
    return left


class Process:
    """A child process whose output lines are collected as they come."""

    def __init__(self, name, argv, env):
        self.name = name
        self.lines = []
        self._lock = threading.Lock()
        self.proc = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                     text=True, preexec_fn=child_setup)
        _tell_guard(self.proc.pid)
        _running.append(self)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.proc.stdout:
            with self._lock:
                self.lines.append(line.rstrip("\n"))

    def snapshot(self):
        with self._lock:
            return list(self.lines)

    def running(self):
        return self.proc.poll() is None

    def stop(self, first=signal.SIGTERM, bound=3.0):
        if self in _running:
            _running.remove(self)
        stop_process(self.proc, bound=bound, first=first)


class Started:
    """A child started some other way (its output elsewhere), stopped as a
    Process is."""

    def __init__(self, name, proc):
        self.name, self.proc = name, proc
        _tell_guard(proc.pid)

    def running(self):
        return self.proc.poll() is None

    def stop(self, first=signal.SIGTERM, bound=3.0):
        stop_process(self.proc, bound=bound, first=first)
