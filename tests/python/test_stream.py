"""Streams against the emulator: frames are arrays over the destinations' own memory, carry
the emulator's test picture, and a frame the application holds keeps the board off its
destination (the board drops instead) until the array goes."""

from __future__ import annotations

import ctypes
import itertools
import unittest

import numpy as np

import korvo
from emulator_process import RunningEmulator

WIDTH, HEIGHT = 640, 480

# The emulator's 75% colour bars from left to right (emulator/video/pattern/pattern.h).
BARS_RGB = [[191, 191, 191], [191, 191, 0], [0, 191, 191], [0, 191, 0], [191, 0, 191], [191, 0, 0], [0, 0, 191],
            [0, 0, 0]]  # fmt: skip
BARS_BGR = [[b, g, r] for r, g, b in BARS_RGB]


def grey(rgb):
    """Full-range luma as the monochrome formats carry it (pattern.cpp, ToGrey)."""
    r, g, b = rgb
    return (77 * r + 150 * g + 29 * b + 128) >> 8


def bar_centres(array, width=WIDTH):
    """The pixel in the middle of each bar, ten lines down (the bars fill the top two thirds)."""
    return [array[10, (2 * bar + 1) * width // 16] for bar in range(8)]


def raw_memory(address, size):
    """The destination's memory as the board sees it, not held: only the test looks behind the lock."""
    return np.ctypeslib.as_array((ctypes.c_uint8 * size).from_address(address))


class StreamTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.emulator = RunningEmulator.for_class(cls, "--boards", "alder:2", "--fps", "200")
        cls.board = korvo.open("alder", 0)
        cls.addClassCleanup(cls.board.close)
        cls.board.select(input="composite", standard="ntsc")


    def test_frames_are_arrays_over_the_destination_memory(self):
        for device_memory in (False, True):
            with self.subTest(device_memory=device_memory):
                with self.board.stream(frames=6, width=WIDTH, height=HEIGHT, buffers=4,
                                       device_memory=device_memory) as stream:
                    addresses = stream.destination_addresses
                    seen = set()
                    for frame in stream:
                        address = frame.__array_interface__["data"][0]
                        self.assertEqual(addresses[frame.info.destination], address)
                        self.assertEqual(frame.info.address, address)
                        self.assertFalse(frame.flags.owndata, "a view, not a copy")
                        self.assertTrue(np.shares_memory(frame, raw_memory(address, WIDTH * HEIGHT)))
                        self.assertEqual(frame.shape, (HEIGHT, WIDTH))
                        seen.add(frame.info.destination)
                    self.assertEqual(len(seen), 4, "the board filled every destination in turn")

    def test_frames_carry_the_colour_bars_in_each_format(self):
        cases = [
            ("gray8", (HEIGHT, WIDTH), [grey(c) for c in BARS_RGB]),
            ("gray16_le", (HEIGHT, WIDTH), [grey(c) << 8 for c in BARS_RGB]),
            ("bgr", (HEIGHT, WIDTH, 3), BARS_BGR),
            ("rgb", (HEIGHT, WIDTH, 3), BARS_RGB),
        ]
        for name, shape, bars in cases:
            with self.subTest(format=name):
                for frame in self.board.stream(frames=2, format=name, width=WIDTH, height=HEIGHT):
                    self.assertEqual(frame.shape, shape)
                    self.assertEqual([pixel.tolist() for pixel in bar_centres(frame)], bars)

    def test_bgrx_keeps_the_bars_in_its_first_three_bytes(self):
        for frame in self.board.stream(frames=1, format="bgrx", width=WIDTH, height=HEIGHT):
            self.assertEqual(frame.shape, (HEIGHT, WIDTH, 4))
            self.assertEqual([pixel[:3].tolist() for pixel in bar_centres(frame)], BARS_BGR)

    def test_frame_numbers_rise_and_grab_copies(self):
        frames = self.board.grab(5, width=WIDTH, height=HEIGHT)
        self.assertEqual(len(frames), 5)
        numbers = [frame.info.number for frame in frames]
        self.assertEqual(numbers, sorted(set(numbers)), "each a later frame")
        for frame in frames:
            self.assertTrue(frame.flags.owndata, "grab's frames are copies that hold nothing")
            self.assertEqual(bar_centres(frame), [grey(c) for c in BARS_RGB])
        # The counter and the marker move: frames differ below the bars.
        self.assertFalse(np.array_equal(frames[0], frames[1]))

    def test_a_held_frame_keeps_its_destination_until_the_array_goes(self):
        # Three buffers: one the test holds, one the loop's name holds while it waits for the
        # next frame, one for the board.
        with self.board.stream(width=WIDTH, height=HEIGHT, buffers=3) as stream:
            held = next(stream)
            handle, address, number = held.info.destination, held.info.address, held.info.number
            behind = raw_memory(address, WIDTH * HEIGHT)
            snapshot = np.array(held)
            view = held[100:200]  # a view holds the frame as the frame itself does
            del held
            drops_before = self.emulator.stats(0)["drops"]
            for later in itertools.islice(stream, 20):
                self.assertNotEqual(later.info.destination, handle, "the board never filled the held one")
            self.assertGreater(later.info.drops, 0, "the board dropped the frames the held one would have taken")
            del later
            self.assertGreater(self.emulator.stats(0)["drops"], drops_before)
            np.testing.assert_array_equal(behind, snapshot.reshape(-1), "the held pixels did not change")

            del view  # the last array over the frame: it goes back to the board
            refilled = next(frame for frame in stream if frame.info.destination == handle)
            self.assertGreater(refilled.info.number, number)
            self.assertFalse(np.array_equal(behind, snapshot.reshape(-1)), "the board wrote it again once given back")

    def test_a_frame_held_past_the_end_of_its_stream_stays_readable(self):
        stream = self.board.stream(width=WIDTH, height=HEIGHT)
        frame = next(stream)
        copy = np.array(frame)
        stream.close()
        for _ in self.board.stream(frames=5, width=WIDTH, height=HEIGHT):
            pass
        np.testing.assert_array_equal(frame, copy)
        del frame  # gives back a destination of a closed stream: it is deleted now, without fault

    def test_a_lost_signal_ends_the_stream_with_an_error(self):
        with self.board.stream(width=WIDTH, height=HEIGHT, timeout=1) as stream:
            next(stream)
            self.emulator.ctl("signal", "0", "0", "off")
            try:
                with self.assertRaises(korvo.CaptureError):
                    for _ in stream:
                        pass
            finally:
                self.emulator.ctl("signal", "0", "0", "on")


if __name__ == "__main__":
    unittest.main()
