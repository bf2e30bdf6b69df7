"""Boards and inputs against the emulator: the boards listed, the inputs each takes (the same as
kvcapture's), and the requests the boards or the package refuse, as exceptions with the
export that failed and its result."""

from __future__ import annotations

import os
import re
import subprocess
import unittest
import uuid

import korvo
from emulator_process import RunningEmulator

# In the library's order of models: Alder, Birch, Cedar, Birch HD.
BOARDS = [("alder", 0, 2), ("alder", 1, 3), ("birch", 0, 5), ("cedar", 0, 1)]

# kvcapture's "composite connectors=0-8 channels=0-3 standards=ntsc,pal" (or "connectors=0"):
# the name and the last connector.
INPUT_LINE = re.compile(r"^(\S+)\s+connectors=0(?:-(\d+))?", re.M)


def connector_count(last):
    return int(last) + 1 if last else 1


class BoardsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.emulator = RunningEmulator.for_class(cls, "--boards", "cedar:1,alder:2,birch:5,alder:3")


    def test_boards_are_listed_by_model_index_and_variant(self):
        self.assertEqual([(board.model, board.index, board.variant) for board in korvo.boards()], BOARDS)

    def test_inputs_agree_with_kvcapture(self):
        for model, index, variant in BOARDS:
            with self.subTest(model=model, index=index):
                shown = subprocess.run([os.environ["KVCAPTURE"], "inputs", "--model", model, "--index", str(index)],
                                       capture_output=True, text=True, check=True).stdout  # fmt: skip
                expected = [(name, connector_count(last)) for name, last in INPUT_LINE.findall(shown)]
                with korvo.open(model, index) as board:
                    self.assertEqual([(found.name, found.connectors) for found in board.inputs()], expected)

    def test_refused_requests_raise_with_the_library_result(self):
        cases = [
            # (what, exception, export, result)
            (lambda: korvo.open("oak"), korvo.NoSuchBoard, None, None),
            (lambda: korvo.open("alder", 7), korvo.NoSuchBoard, "kvQueryHardwareInfo", -1),
            (lambda: korvo.open("birchhd", 0), korvo.NoSuchBoard, "kvQueryHardwareInfo", -1),
            (lambda board: board.select(input="hdmi"), korvo.BadInput, None, None),
            (lambda board: board.select(input="composite", standard="secam"), korvo.BadInput, None, None),
            (lambda board: board.select(input="rgb", connector=3), korvo.BadInput, None, None),
            (lambda board: board.select(config=uuid.uuid4()), korvo.BadInput, "kvGetSourceConfiguration", -1),
            (lambda board: board.select(camera="Nobody's"), korvo.ConfigError, "kvFindCameraConfigA", -1),
            (lambda board: board.stream(format="nv12"), korvo.CaptureError, None, None),
            (lambda board: board.set_adjustment("sharpness", 3), korvo.BadInput, None, None),
            (lambda board: board.triggers.caps(99), korvo.TriggerError, "kvGetTriggerCaps", -1),
        ]
        with korvo.open("alder", 0) as board:
            for number, (request, exception, export, result) in enumerate(cases):
                with self.subTest(case=number, exception=exception.__name__):
                    with self.assertRaises(exception) as raised:
                        request(board) if request.__code__.co_argcount else request()
                    self.assertIsInstance(raised.exception, korvo.KorvoError)
                    self.assertEqual((raised.exception.function, raised.exception.result), (export, result))
                    self.assertTrue(raised.exception.message)

    def test_an_input_the_board_lacks_is_refused_by_name(self):
        with korvo.open("cedar", 0) as board:
            with self.assertRaisesRegex(korvo.BadInput, "has no svideo input"):
                board.select(input="svideo")
            with self.assertRaisesRegex(korvo.BadInput, "no channel 4"):
                board.select(input="composite", channel=4)
            self.assertEqual(board.select(input="composite", channel=3).channel, 3)

    def test_a_closed_board_refuses_requests(self):
        board = korvo.open("alder", 0)
        board.close()
        with self.assertRaisesRegex(korvo.CaptureError, "closed"):
            board.stream(frames=1)


if __name__ == "__main__":
    unittest.main()
