#!/usr/bin/python3
"""Compares our render of a song with an independent player's render of our capture of it.

Prints, one "name value" a line: both lengths in samples; the other render's lag (in samples, positive
when it sounds later) near the start and near the end of the music, found on 1 ms loudness envelopes in
5 s windows (the first from the 5th second of the music, the last ending with it);
the correlation of 10 ms loudness envelopes over the whole song once aligned, and the lowest of any
10 s window; the waveform correlation once aligned to the sample.
Usage: compare_renders.py OURS.wav THEIRS.wav
"""
import sys
import wave

import numpy as np


def mono(path):
    with wave.open(path) as w:
        ch, n = w.getnchannels(), w.getnframes()
        x = np.frombuffer(w.readframes(n), dtype="<i2").astype(np.float64)
        return w.getframerate(), x.reshape(-1, ch).mean(axis=1)


def envelope(x, frame):
    n = len(x) // frame
    return np.sqrt((x[:n * frame].reshape(n, frame) ** 2).mean(axis=1))


def corr(a, b):
    n = min(len(a), len(b))
    return float(np.corrcoef(a[:n], b[:n])[0, 1])


def envelope_lag(ea, eb, start, span, reach):
    """The lag in frames of eb against ea over ea[start : start + span]."""
    span = min(span, len(ea) - start, len(eb) - start - reach)  # a short sound: all of it
    best = (-2.0, 0)
    for lag in range(-reach, reach + 1):
        if start + lag < 0 or start + lag + span > len(eb):
            continue
        best = max(best, (corr(ea[start:start + span], eb[start + lag:start + lag + span]), lag))
    return best[1]


def aligned(a, b, lag):
    return (a, b[lag:]) if lag >= 0 else (a[-lag:], b)


def main():
    rate, ours = mono(sys.argv[1])
    rate2, theirs = mono(sys.argv[2])
    assert rate == rate2, "the renders have different rates"
    print(f"length_ours {len(ours)}")
    print(f"length_theirs {len(theirs)}")
    ms = rate // 1000
    ea, eb = envelope(ours, ms), envelope(theirs, ms)
    loud = np.nonzero(ea > 100)[0]
    first, last = int(loud[0]), int(loud[-1])
    span = 5000
    # 5 s windows from the 5th second of the music on: in its first seconds the other player still
    # works off the burst of writes that sets the chip up, so it sounds later there.
    starts = list(range(first + 5000, last - span + 1, span)) or [first]
    lags = [envelope_lag(ea, eb, s, span, 100) for s in starts]
    if starts[-1] + span < last:
        lags.append(envelope_lag(ea, eb, last - span, span, 100))
    print(f"lag_start {lags[0] * ms}")
    print(f"lag_end {lags[-1] * ms}")
    lag = int(np.median(lags))
    # To the sample: the waveform lag within a millisecond of the envelopes' one.
    a, b = aligned(ours, theirs, lag * ms)
    seg = slice(first * ms, first * ms + 5 * rate)
    fine = max(range(-ms, ms + 1), key=lambda k: corr(a[seg], np.roll(b, -k)[seg]))
    a, b = aligned(ours, theirs, lag * ms + fine)
    n = min(len(a), len(b))
    a, b = a[:n], b[:n]
    frame = rate // 100
    e10a, e10b = envelope(a, frame), envelope(b, frame)
    print(f"envelope_corr {corr(e10a, e10b):.4f}")
    win = 1000  # 10 s of 10 ms frames
    lows = [corr(e10a[i:i + win], e10b[i:i + win]) for i in range(0, max(1, len(e10a) - win + 1), 100)]
    print(f"envelope_corr_min10s {min(lows):.4f}")
    print(f"wave_corr {corr(a, b):.4f}")


main()
