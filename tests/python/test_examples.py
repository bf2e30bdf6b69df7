"""The Python examples of the README, run as the programs they are against the emulator."""

from __future__ import annotations

import os
import re
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

from emulator_process import RunningEmulator
from test_stream import BARS_RGB, bar_centres


def run_example(name, *arguments, cwd=None):
    path = os.path.join(os.environ["KORVO_EXAMPLES"], name)
    return subprocess.run([sys.executable, path, *arguments], capture_output=True, text=True, check=True, cwd=cwd)


class ExamplesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.emulator = RunningEmulator.for_class(cls, "--boards", "alder:2")


    def test_grab_mean_prints_ten_frames_and_their_means(self):
        shown = re.findall(r"^frame (\d+): mean (\d+\.\d)$", run_example("grab_mean.py").stdout, re.M)
        self.assertEqual(len(shown), 10)
        numbers = [int(number) for number, _ in shown]
        self.assertEqual(numbers, sorted(set(numbers)))
        # The picture is two thirds bars (their grey mean 93.6), the rest ramp, marker and text.
        for _, mean in shown:
            self.assertTrue(40 < float(mean) < 160, mean)

    def test_save_frames_writes_pictures_of_the_bars(self):
        with tempfile.TemporaryDirectory() as folder:
            printed = run_example("save_frames.py", "--frames", "2", "--output", "f-%d.png", cwd=folder).stdout
            self.assertEqual(printed.split(), ["f-0.png", "f-1.png"])
            for name in ("f-0.png", "f-1.png"):
                with Image.open(os.path.join(folder, name)) as picture:
                    pixels = np.asarray(picture.convert("RGB"))
                self.assertEqual([pixel.tolist() for pixel in bar_centres(pixels, pixels.shape[1])], BARS_RGB)


if __name__ == "__main__":
    unittest.main()
