"""What hears the program: the project's JACK recorders (tests/tools), and
a raw MIDI device's bytes as the device receives them."""

import os
import threading
import time

from .processes import Failure, Process, wait_for


class Recorder(Process):
    """A MIDI recorder, or with `sources` an audio one listening to those
    JACK ports (with `raw` a file, it also writes what it hears there)."""

    def __init__(self, build, client, env, sources=(), raw=None):
        tool = "jack_audio_client" if sources else "jack_midi_recorder"
        options = ["--raw", raw] if raw else []
        super().__init__(client, [os.path.join(build, tool), client, *options, *sources], env)
        wait_for(f"the {client} recorder to be ready", lambda: "ready" in self.snapshot()
                 or (not self.running() and self._gone()))
        self.mark()

    def _gone(self):
        raise Failure(f"the {self.name} recorder exited: {self.snapshot()}")

    def mark(self):
        self._start = len(self.snapshot())

    def received(self):
        return self.snapshot()[self._start:]


class RawDevice:
    """The bytes a raw MIDI device (/dev/snd/midiC0D0) receives, read as
    they come until closed."""

    def __init__(self, path):
        self.fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        try:
            os.read(self.fd, 16)  # the card passes bytes only to a started input
        except BlockingIOError:
            pass
        self.bytes = bytearray()
        self.stop = False
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stop:
            try:
                self.bytes += os.read(self.fd, 4096)
            except BlockingIOError:
                time.sleep(0.005)

    def close(self):
        self.stop = True
        self.thread.join()
        os.close(self.fd)
