#!/usr/bin/env python3
"""Time from opening a local MP3 to its first position above 0, for Tunewell's
media player and for gst-play-1.0 playing the same file into the same sound
server.

Usage: start_latency.py BUILD_DIR [RUNS]
Needs a running sound server (bench/media/run.sh starts the test one).
Prints a Markdown table of medians (min-max) in milliseconds.
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

STATUS = re.compile(r"^(\d+):(\d\d):(\d\d)\.(\d+) / ")


def make_mp3(folder):
    wav = os.path.join(folder, "tone.wav")
    mp3 = os.path.join(folder, "tone.mp3")
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav,
                    "synth", "10", "sine", "440", "vol", "0.5"], check=True)
    subprocess.run(["lame", "--quiet", "-b", "192", wav, mp3], check=True)
    return mp3


def tunewell_once(tool, mp3, env):
    start = time.time_ns()
    out = subprocess.run([tool, "--once", mp3], env=env, check=True,
                         capture_output=True, text=True, timeout=30).stdout
    marks = dict(line.split() for line in out.splitlines())
    return ((int(marks["first_above_0_ns"]) - start) / 1e6,
            (int(marks["reached_100_ms_ns"]) - start) / 1e6)


def gst_play_once(mp3, env):
    """Launch to the first status line with a position above 0 (gst-play
    prints one every 100 ms, to a tenth of a second)."""
    start = time.time_ns()
    proc = subprocess.Popen(["gst-play-1.0", "--no-interactive", mp3], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    line = b""
    try:
        while True:
            c = proc.stdout.read(1)
            if not c:
                raise RuntimeError("gst-play-1.0 ended before playing")
            if c not in (b"\r", b"\n"):
                line += c
                continue
            m = STATUS.match(line.decode(errors="replace"))
            line = b""
            if m and any(int(g) for g in m.groups()):
                return (time.time_ns() - start) / 1e6
    finally:
        proc.kill()
        proc.wait()


def summary(values):
    return "%.0f (%.0f-%.0f)" % (statistics.median(values), min(values), max(values))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    tool = os.path.join(sys.argv[1], "bench", "media", "media_start_bench")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, HOME=folder, XDG_CACHE_HOME=os.path.join(folder, "cache"),
                   XDG_CONFIG_HOME=os.path.join(folder, "config"))
        env.pop("TUNEWELL_AUDIO_SINK", None)
        mp3 = make_mp3(folder)
        # Warm both: the first start builds GStreamer's plugin registry.
        tunewell_once(tool, mp3, env)
        gst_play_once(mp3, env)
        subprocess.run([tool, mp3, "--benchmark_format=console"], env=env, check=True)
        ours_first, ours_100, theirs = [], [], []
        for _ in range(runs):
            first, hundred = tunewell_once(tool, mp3, env)
            ours_first.append(first)
            ours_100.append(hundred)
            theirs.append(gst_play_once(mp3, env))
        print()
        print("| fresh process, launch to ... (ms, median (min-max), %d runs) | time |" % runs)
        print("|---|---|")
        print("| Tunewell media player: position > 0 | %s |" % summary(ours_first))
        print("| Tunewell media player: position >= 100 ms | %s |" % summary(ours_100))
        print("| gst-play-1.0: first status line above 0:00:00.0 | %s |" % summary(theirs))


if __name__ == "__main__":
    main()
