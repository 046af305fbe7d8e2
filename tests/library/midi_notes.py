#!/usr/bin/python3
"""Reads a song's notes.mid with Debian's mido, apart from Lajur's own reader,
and prints one line per guitar note: difficulty, fret and the time in seconds
of its start. The guitar track is "PART GUITAR", else the first track with a
note in one of the four difficulties' ranges (60-64, 72-76, 84-88, 96-100)."""
import sys

import mido

RANGES = [(60 + 12 * d, d) for d in range(4)]


def guitar_note(number):
    for first, difficulty in RANGES:
        if first <= number < first + 5:
            return difficulty, number - first
    return None


def absolute(track):
    tick = 0
    for message in track:
        tick += message.time
        yield tick, message


def main(path):
    song = mido.MidiFile(path)
    tempos = sorted({tick: m.tempo for track in song.tracks for tick, m in absolute(track)
                     if m.type == 'set_tempo'}.items())
    if not tempos or tempos[0][0] > 0:
        tempos.insert(0, (0, 500000))

    def seconds(tick):
        total, (at, tempo) = 0.0, tempos[0]
        for next_at, next_tempo in tempos[1:]:
            if next_at > tick:
                break
            total += mido.tick2second(next_at - at, song.ticks_per_beat, tempo)
            at, tempo = next_at, next_tempo
        return total + mido.tick2second(tick - at, song.ticks_per_beat, tempo)

    def notes(track):
        return [(tick, m.note) for tick, m in absolute(track)
                if m.type == 'note_on' and m.velocity > 0 and guitar_note(m.note)]

    named = [t for t in song.tracks if t.name.strip().lower() == 'part guitar']
    with_notes = [t for t in song.tracks if notes(t)]
    guitar = (named or with_notes)[0]
    for tick, number in notes(guitar):
        difficulty, fret = guitar_note(number)
        print(difficulty, fret, repr(seconds(tick)))


if __name__ == '__main__':
    main(sys.argv[1])
