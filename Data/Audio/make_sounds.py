#!/usr/bin/env python3
"""Writes the sample game's sounds (Data/Audio/*.wav) from code.

Run it from anywhere: python3 Data/Audio/make_sounds.py
The sounds are small mono 16-bit WAV files at 22050 Hz, which the sample
project (sample.json) names beside itself.
"""
import math
import os
import random
import struct
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 22050


def write_wav(name, seconds, sample):
    """sample(t) gives the value at t seconds, -1..1."""
    frames = bytearray()
    for i in range(int(seconds * RATE)):
        value = min(max(sample(i / RATE), -1.0), 1.0)
        frames.extend(struct.pack("<h", int(round(value * 32767))))
    with wave.open(os.path.join(HERE, name), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


def chime(t):
    # a bell: a few inharmonic partials, each dying away at its own pace,
    # with a soft 5 ms attack so it doesn't click
    partials = ((880.0, 0.45, 3.0), (1760.0 * 1.01, 0.2, 5.0), (2640.0 * 0.99, 0.1, 8.0), (1320.0, 0.12, 4.0))
    attack = min(t / 0.005, 1.0)
    return attack * sum(level * math.exp(-decay * t) * math.sin(2.0 * math.pi * hz * t) for hz, level, decay in partials)


_noise = random.Random(7)


def click(t):
    # a short tick: a 2 kHz blip and a little noise, gone within 40 ms
    envelope = math.exp(-t / 0.008)
    return envelope * (0.5 * math.sin(2.0 * math.pi * 2000.0 * t) + 0.2 * (_noise.random() * 2.0 - 1.0))


if __name__ == "__main__":
    write_wav("chime.wav", 0.8, chime)
    write_wav("click.wav", 0.12, click)
