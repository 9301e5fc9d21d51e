#!/usr/bin/python3
"""Checks a MIDI capture of a song against the song's rows and the run's trace, with mido reading it.

Each FM channel that plays notes has one track on MIDI channel (FM channel - 1), named after its
instrument; its notes are, in order, the new note tokens of the song's rows on that channel (their keys
from the note names), starting where the trace shows the channel's key going on (within 1 ms).
Usage: midi_rows.py SONG.kpl TRACE FILE.mid RATE
"""
import sys

import mido

SEMITONE = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 10, "H": 11}


def song_notes(path):
    """{channel: [key, ...]} of the song's rows, and {channel: instrument} of its u/c lines."""
    channels, names, notes = 0, {}, {}
    for line in open(path, "rb").read().decode("utf-8").replace("\r", "").split("\n"):
        if line.startswith("u"):
            channels += 1
            names[channels] = line[2:].split()[0][:8]
        elif line.startswith("c"):
            channels += 1
            names[channels] = names[channels - 1]
        elif line.startswith("v"):
            channels -= 1
        elif line.startswith("m"):
            pos = 1
            for k in range(1, channels + 1):
                pos += 1  # the separator
                tok = line[pos:pos + 3]
                pos += 3
                if tok == "jat":
                    continue
                while line[pos] == " ":
                    pos += 1
                while pos < len(line) and line[pos] != " ":
                    pos += 1
                if tok != "tau":
                    key = 12 * (int(tok[2]) + 1) + SEMITONE[tok[0]] + {"#": 1, "b": -1}.get(tok[1], 0)
                    notes.setdefault(k, []).append(key)
    return names, notes


def trace_onsets(path, rate):
    """{channel: [ms, ...]} where a B0..B8 write turns the key bit on, in machine time."""
    ticks = 2636 if rate == 48000 else None
    assert ticks, "the trace's delays are turned into samples at 48000 Hz only"
    t = 5273  # the calibration's tick and a half before the first port access
    reg, keys, on = None, {}, {}
    for line in open(path):
        f = line.split()
        if f[0] == "delay":
            ms = int(f[1])
            if ms > 0:
                t += int(ms * ticks / 55 + 0.5)
        elif f[0] == "out" and f[1] == "0388":
            reg = int(f[2], 16)
        elif f[0] == "out" and f[1] == "0389" and reg is not None and 0xB0 <= reg <= 0xB8:
            k, v = reg - 0xAF, int(f[2], 16)
            if v & 0x20 and not keys.get(k):
                on.setdefault(k, []).append(t * 1000 / rate)
            keys[k] = bool(v & 0x20)
    return on


def main():
    song, trace, mid, rate = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    names, want = song_notes(song)
    onsets = trace_onsets(trace, rate)
    m = mido.MidiFile(mid)
    assert m.type == 1, f"type {m.type}"
    tracks = {}
    for t in m.tracks[1:]:
        at, notes, name = 0, [], None
        channel = None
        for msg in t:
            at += msg.time
            if msg.type == "track_name":
                name = msg.name
            if msg.type == "note_on" and msg.velocity > 0:
                notes.append((at, msg.note))
                channel = msg.channel + 1
        tracks[channel] = (name, notes)
    assert sorted(tracks) == sorted(want), f"tracks for channels {sorted(tracks)}, rows for {sorted(want)}"
    # One tick is one millisecond: 500 ticks a quarter at 120 beats a minute.
    assert m.ticks_per_beat == 500, m.ticks_per_beat
    tempo = [msg.tempo for msg in m.tracks[0] if msg.type == "set_tempo"]
    assert tempo == [500000], tempo
    for k, (name, notes) in sorted(tracks.items()):
        assert name == names[k], f"channel {k}: track {name!r}, instrument {names[k]!r}"
        keys = [n for _, n in notes]
        assert keys == want[k], f"channel {k}: keys {keys}, rows {want[k]}"
        assert len(onsets[k]) == len(notes), f"channel {k}: {len(notes)} notes, {len(onsets[k])} key-ons"
        worst = max(abs(at - ms) for (at, _), ms in zip(notes, onsets[k]))
        assert worst <= 1, f"channel {k}: an onset {worst} ms away from its key-on"
        print(f"channel {k} {name}: {len(notes)} notes")
    print(f"length_s {m.length:.3f}")


main()
