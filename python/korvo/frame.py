"""A captured frame: a NumPy array over the destination's memory, with the frame's information.

The array is no copy: its memory is the destination the board wrote, which the board keeps
its hands off while the frame is held (the destination callback kept the buffer). What holds
the frame is the array itself, and every view made of it: NumPy keeps the array's ``base``
chain alive, and at its end sits a ``_Lease`` whose release gives the buffer back to the board
(``kvUnlockDest``). So no Python code can read a buffer the board may be writing, and a frame
goes back as soon as the last array over it goes: in ``for frame in stream`` that is when the
loop asks for the next one and the name is bound to it. A copy (``frame.copy()``,
``np.array(frame)``) owns its pixels and holds nothing.
"""

from __future__ import annotations

import datetime
import threading
from dataclasses import dataclass
from typing import Any, Callable, Optional

import numpy as np

from .formats import FrameShape

# File times count 100 ns units from 1601-01-01 UTC.
_FILE_TIME_EPOCH = datetime.datetime(1601, 1, 1, tzinfo=datetime.timezone.utc)


@dataclass(frozen=True)
class FrameInfo:
    """What the board said of a frame.

    ``number`` is the input's frame counter; ``drops`` the frames this destination could not
    take since it was connected (it was held); ``timestamp`` the board's time of the frame in
    100 ns units of a file time; ``status`` the input's video status word; ``destination``
    the destination's handle and ``address`` where its memory lies in this process.
    """

    number: int
    drops: int
    timestamp: int
    width: int
    height: int
    size: int
    status: int
    source: int
    destination: int
    address: int

    @property
    def time(self) -> datetime.datetime:
        """The frame's time stamp as a UTC date and time."""
        return _FILE_TIME_EPOCH + datetime.timedelta(microseconds=self.timestamp // 10)


class _Lease:
    """The end of a held frame's ``base`` chain: it presents the destination's memory to NumPy
    (``__array_interface__``) and gives the buffer back to the board once NumPy lets it go."""

    __slots__ = ("__array_interface__", "_give_back", "_lock")

    def __init__(self, address: int, shape: FrameShape, give_back: Callable[[], None]) -> None:
        self.__array_interface__ = {
            "data": (address, False),
            "shape": shape.shape,
            "typestr": shape.dtype.str,
            "version": 3,
        }
        self._give_back: Optional[Callable[[], None]] = give_back
        self._lock = threading.Lock()

    def release(self) -> None:
        # Once, whoever comes first: the garbage collector or the stream's end.
        with self._lock:
            give_back, self._give_back = self._give_back, None
        if give_back is not None:
            give_back()

    def __del__(self) -> None:
        self.release()


class Frame(np.ndarray):
    """A NumPy array of a frame's pixels, with ``info`` (FrameInfo).

    Views of a held frame (slices, reshapes) hold it too; arrays computed from it (``frame + 1``,
    ``frame.copy()``) carry its ``info`` but own their data.
    """

    info: Optional[FrameInfo]

    def __array_finalize__(self, obj: Any) -> None:
        self.info = getattr(obj, "info", None)


def held_frame(address: int, shape: FrameShape, info: FrameInfo, give_back: Callable[[], None]) -> Frame:
    """A frame over `address` that gives its buffer back (`give_back`) when the last array over it goes."""
    frame = np.asarray(_Lease(address, shape, give_back)).view(Frame)
    frame.info = info
    return frame
