"""The Python stream at 1000 frames a second of 640x480 grey, against kvcapture stream in the
same run: the host's CPU time per frame and the drops over 20 000 frames.

An emulated Alder board at 1000 frames/s (its own runtime directory); first kvcapture stream
(the C++ path: a callback that gives every frame back at once), then korvo's stream in this
process (every frame an array over the destination, held while the loop has it, given back
when the loop takes the next one), touching no pixel, and once more computing each frame's
mean, as an application would. The Python figure is this process's CPU time (/proc/self/stat:
every thread, the library's service thread with its callback into Python among them) from
the first frame to the last, over the frames; kvcapture's is its own (getrusage over its
capture). Goals: no drop; the plain stream's CPU per frame is reported beside kvcapture's.
Run by hand on a quiet machine (the load average is printed):

    cmake --build --preset default --target python_stream_bench
"""

from __future__ import annotations

import os
import re
import subprocess
import sys
import time

RATE = 1000
FRAMES = 20000
WIDTH, HEIGHT = 640, 480

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "python"))
from emulator_process import RunningEmulator  # noqa: E402

import korvo  # noqa: E402

_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds() -> float:
    """This process's user and system time, all threads (fields 14 and 15 of /proc/self/stat)."""
    with open("/proc/self/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / _TICKS


def kvcapture_stream() -> dict:
    done = subprocess.run([os.environ["KVCAPTURE"], "stream", "--model", "alder", "--frames", str(FRAMES),
                           "--format", "0x208", "--width", str(WIDTH), "--height", str(HEIGHT)],
                          capture_output=True, text=True, check=True)  # fmt: skip
    figures = dict(re.findall(r"(\w+)=([\d.]+)", done.stdout))
    return {key: float(value) for key, value in figures.items()}


def python_stream(board: korvo.Board, work) -> dict:
    stream = board.stream(frames=FRAMES, format="gray8", width=WIDTH, height=HEIGHT)
    first = next(stream)
    cpu_start, wall_start = cpu_seconds(), time.monotonic()
    frames, drops, last = 1, first.info.drops, first
    del first
    for frame in stream:
        work(frame)
        frames += 1
        last = frame
    cpu, wall = cpu_seconds() - cpu_start, time.monotonic() - wall_start
    drops = last.info.drops - drops
    del last, frame
    return {"frames": frames, "drops": drops, "fps": (frames - 1) / wall, "cpu_us_per_frame": cpu / (frames - 1) * 1e6}


def show(name: str, figures: dict) -> None:
    print(f"{name:<28} frames={figures['frames']:.0f} drops={figures['drops']:.0f} fps={figures['fps']:.1f} "
          f"cpu_us_per_frame={figures['cpu_us_per_frame']:.2f}")  # fmt: skip


def main() -> int:
    print(f"load average {os.getloadavg()[0]:.2f}; {FRAMES} frames of {WIDTH}x{HEIGHT} grey at {RATE}/s")
    emulator = RunningEmulator("--boards", "alder:1", "--fps", str(RATE))
    try:
        native = kvcapture_stream()
        show("kvcapture stream", native)
        with korvo.open("alder", 0) as board:
            board.select(input="composite")
            plain = python_stream(board, lambda frame: None)
            show("korvo stream (no pixel)", plain)
            show("korvo stream (frame.mean())", python_stream(board, lambda frame: frame.mean()))
        print(f"korvo / kvcapture CPU per frame: {plain['cpu_us_per_frame'] / native['cpu_us_per_frame']:.2f}x; "
              f"drops: {'none' if plain['drops'] == 0 else plain['drops']:}")  # fmt: skip
        return 0 if plain["drops"] == 0 else 1
    finally:
        emulator.stop()


if __name__ == "__main__":
    sys.exit(main())
