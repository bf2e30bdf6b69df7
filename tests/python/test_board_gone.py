"""A board whose emulator goes away while frames stream: the stream ends with CaptureError
after its time-out instead of waiting for ever, and the board still closes."""

from __future__ import annotations

import unittest

import korvo
from emulator_process import RunningEmulator


class BoardGoneTest(unittest.TestCase):
    def test_a_stream_whose_board_goes_away_raises_and_the_board_closes(self):
        emulator = RunningEmulator("--boards", "alder:2")
        try:
            board = korvo.open("alder", 0)
            stream = board.stream(width=320, height=240, timeout=2)
            held = next(stream)
        finally:
            self.assertEqual(emulator.stop(), 0)
        with self.assertRaisesRegex(korvo.CaptureError, "no frame from the board for 2 s"):
            for _ in stream:
                pass
        board.close()
        self.assertGreater(int(held[10].sum()), 0, "a frame held past its board stays readable: the bars")
        del held


if __name__ == "__main__":
    unittest.main()
