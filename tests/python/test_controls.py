"""What a board is set up with besides frames, against the emulator: camera configurations and
settings in a configuration file (and capture through a stored camera), picture adjustments,
and trigger lines with their change callback."""

from __future__ import annotations

import os
import queue
import subprocess
import unittest

import korvo
from emulator_process import RunningEmulator


class ControlsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.emulator = RunningEmulator.for_class(cls, "--boards", "alder:2")
        cls.board = korvo.open("alder", 0)
        cls.addClassCleanup(cls.board.close)


    def test_a_stored_camera_and_settings_outlive_the_file_and_capture_reads_them(self):
        path = os.path.join(self.emulator.home, "cameras.kvx")
        pal = self.board.select(input="svideo", standard="pal")
        with korvo.ConfigFile(path) as stored:
            stored.add_camera("Front Cam", pal.config)
            stored.set("kvDefaultAnalogConfigInput", "2")

        with korvo.ConfigFile(path) as stored:
            # Opening reads each camera into a source configuration of its own, a new identifier.
            cameras = stored.cameras()
            self.assertEqual(list(cameras), ["Front Cam"])
            self.assertEqual(stored.find_camera("front_cam"), cameras["Front Cam"], "the file's own name rule")
            self.assertEqual(stored.get("kvDefaultAnalogConfigInput"), "2")
            self.assertEqual(stored.get("kvNothingSet", "none"), "none")
        listed = subprocess.run([os.environ["KVCAPTURE"], "camera", "list", "--file", path], capture_output=True,
                                text=True, check=True).stdout  # fmt: skip
        self.assertIn("Front Cam", listed, "kvcapture reads what the package wrote")

        selection = self.board.select(camera="Front Cam", config_file=path)
        self.assertEqual((selection.width, selection.height), (720, 576))
        frame = self.board.grab(1)[0]
        self.assertEqual(frame.shape, (576, 720), "a PAL frame, as the stored camera says")

        with korvo.ConfigFile(path) as stored:
            stored.delete_camera("Front Cam")
        with korvo.ConfigFile(path) as stored:
            self.assertEqual(stored.cameras(), {})

    def test_adjustments_are_set_per_input(self):
        for name, value in [("brightness", 100), ("contrast", 140), ("hue", 120), ("saturation", 150)]:
            with self.subTest(adjustment=name):
                self.board.set_adjustment(name, value)
                self.assertEqual(self.board.adjustment(name), value)

    def test_trigger_lines_report_their_changes_on_the_callback(self):
        triggers = self.board.triggers
        self.assertEqual(triggers.count(), 16)
        self.assertEqual(triggers.caps(0), ["input", "output", "strobe"])
        self.assertEqual(triggers.caps(15), ["output", "relay"])
        changes: "queue.Queue[list]" = queue.Queue()
        triggers.on_change(changes.put)
        try:
            self.emulator.ctl("trigger", "0", "3", "1")
            self.assertEqual(changes.get(timeout=10), [korvo.TriggerChange(3, 1)])
            self.assertEqual(triggers.level(3), 1)
            self.emulator.ctl("trigger", "0", "3", "0")
            self.assertEqual(changes.get(timeout=10), [korvo.TriggerChange(3, 0)])
        finally:
            triggers.on_change(None)
        triggers.set(13, "high")
        self.assertIn("relay=on", self.relay_line(13))
        triggers.set(13, "low")
        self.assertIn("relay=off", self.relay_line(13))

    def relay_line(self, line):
        return next(shown for shown in self.emulator.ctl("triggers", "0").splitlines() if shown.startswith(f"{line} "))


if __name__ == "__main__":
    unittest.main()
