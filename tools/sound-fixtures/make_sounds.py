#!/usr/bin/env python3
"""Writes the short WAV files the script tests and the demo play: 16-bit PCM sine tones made with
Python's wave module.

    tools/sound-fixtures/make_sounds.py [repository root]   default: the root above tools/

    tests/fixtures/sounds/beep.wav   0.05 s, mono, 22,050 Hz, 880 Hz
    tests/fixtures/sounds/tone.wav   0.3 s, stereo, 22,050 Hz, 440 Hz
    samples/demo/res/tap.wav         0.1 s, mono, 22,050 Hz, 660 Hz, fading out
"""
import math
import os
import struct
import sys
import wave

SOUNDS = [
    # path, seconds, channels, rate, hertz, fade
    ("tests/fixtures/sounds/beep.wav", 0.05, 1, 22050, 880.0, False),
    ("tests/fixtures/sounds/tone.wav", 0.3, 2, 22050, 440.0, False),
    ("samples/demo/res/tap.wav", 0.1, 1, 22050, 660.0, True),
]


def samples(seconds, channels, rate, hertz, fade):
    frames = int(round(seconds * rate))
    out = bytearray()
    for i in range(frames):
        level = 0.5 * (1.0 - i / frames if fade else 1.0)
        value = int(round(32767 * level * math.sin(2.0 * math.pi * hertz * i / rate)))
        out += struct.pack("<h", value) * channels
    return bytes(out)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    for path, seconds, channels, rate, hertz, fade in SOUNDS:
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with wave.open(full, "wb") as out:
            out.setnchannels(channels)
            out.setsampwidth(2)
            out.setframerate(rate)
            out.writeframes(samples(seconds, channels, rate, hertz, fade))
        print(full)


if __name__ == "__main__":
    main()
