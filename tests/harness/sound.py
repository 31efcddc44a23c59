"""What a recording of a held note tells: where it starts, where it falls
silent, at what pitch. Samples are 16-bit values at 48 kHz."""

import math

RATE = 48000


def onset(samples, level=300):
    """The first sample louder than `level`: the note's attack, not a faint
    tail of an earlier one. None when there is none."""
    return next((i for i, v in enumerate(samples) if abs(v) > level), None)


def silent_stretches(left, right, start, end, least=16):
    """Runs of `least` or more zero samples on both channels between start
    and end, as "N samples at T ms" from start."""
    run, found = 0, []
    for i in range(start, end + 1):
        # The end closes a run too: a sound that dies and stays dead is the
        # worst gap of all.
        if i < end and left[i] == 0 and right[i] == 0:
            run += 1
        else:
            if run >= least:
                found.append(f"{run} samples at {(i - run - start) * 1000 // RATE} ms")
            run = 0
    return found


def strongest(samples, start, low=200, high=330, step=1.0):
    """The strongest frequency from low to high Hz, to `step` Hz, over a
    quarter second from `start` (Goertzel)."""
    window = samples[start:start + RATE // 4]

    def power(hz):
        k = 2 * math.cos(2 * math.pi * hz / RATE)
        s1 = s2 = 0.0
        for v in window:
            s1, s2 = v + k * s1 - s2, s1
        return s1 * s1 + s2 * s2 - k * s1 * s2
    coarse = max(range(low, high + 1), key=power)
    if step >= 1:
        return coarse
    steps = int(round(1 / step))
    return max((coarse + i / steps for i in range(-steps, steps + 1)), key=power)
