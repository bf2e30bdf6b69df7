"""Korvo video capture boards from Python.

    import korvo
    with korvo.open("alder", 0) as board:
        board.select(input="composite", standard="ntsc")
        for frame in board.stream(frames=100, format="gray8"):
            print(frame.info.number, frame.mean())

``korvo.boards()`` lists the machine's boards; ``korvo.open`` opens one. A stream's frames
are NumPy arrays over the memory the board wrote (no copy), each held from the board until
the last array over it goes. Errors are ``korvo.KorvoError``s carrying the library export
that failed and its result. The library loaded is ``$KORVO_LIBRARY``, else the installed
``libkorvo.so.1``.
"""

from .board import Board, BoardInfo, Selection, boards, open
from .config import ConfigFile
from .errors import BadInput, CaptureError, ConfigError, KorvoError, NoSuchBoard, TriggerError
from .formats import format_code
from .frame import Frame, FrameInfo
from .inputs import Input
from .stream import Stream
from .triggers import TriggerChange, TriggerLines

__all__ = [
    "BadInput",
    "Board",
    "BoardInfo",
    "CaptureError",
    "ConfigError",
    "ConfigFile",
    "Frame",
    "FrameInfo",
    "Input",
    "KorvoError",
    "NoSuchBoard",
    "Selection",
    "Stream",
    "TriggerChange",
    "TriggerError",
    "TriggerLines",
    "boards",
    "format_code",
    "open",
]
