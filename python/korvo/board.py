"""The boards of the machine, and one open board: its inputs, the input selected, picture
adjustments, streams and grabs of frames, and its trigger lines.

Boards are named as kvcapture names them (``alder``, ``birch``, ``cedar``, ``birchhd`` and an
index from 0); inputs by kvcapture's input names (inputs.py), by a source configuration's
identifier, or by a stored camera configuration.
"""

from __future__ import annotations

import atexit
import ctypes
import uuid
import weakref
from dataclasses import dataclass
from typing import List, Optional, Union

from ._library import HARDWARE_INFO_SIZE, GUID, KvDeviceRecord, KvHardwareInfo, exported_guid, lib
from .config import ConfigFile
from .errors import BadInput, CaptureError, NoSuchBoard
from .formats import FormatSpec, frame_shape
from .frame import Frame
from .inputs import (
    MAX_CONNECTORS,
    Input,
    channel_count,
    connector_count,
    create_source_config,
    device_type,
    input_names,
    kind_config,
    model_of,
    parse_config_id,
    read_source_config,
    takes_analog_inputs,
)
from .stream import Stream, copies
from .triggers import TriggerLines

# The size a destination gets when neither the caller nor the source configuration gives one
# (a configuration that takes its size from the signal), as kvcapture's.
DEFAULT_SIZE = (640, 480)

_ADJUSTMENTS = {
    "hue": "KVADJUST_HUE",
    "saturation": "KVADJUST_SATURATION",
    "contrast": "KVADJUST_CONTRAST",
    "brightness": "KVADJUST_BRIGHTNESS",
    "red_gain": "KVADJUST_RED_GAIN",
    "pr_saturation": "KVADJUST_PR_SATURATION",
    "green_gain": "KVADJUST_GREEN_GAIN",
    "y_offset": "KVADJUST_Y_OFFSET",
    "y_gain": "KVADJUST_Y_GAIN",
    "blue_gain": "KVADJUST_BLUE_GAIN",
    "pb_saturation": "KVADJUST_PB_SATURATION",
}


# Boards still open when the interpreter ends are closed before it goes, so that no frame or
# trigger callback of the library's threads reaches an interpreter that is being torn down.
_open_boards: "weakref.WeakSet[Board]" = weakref.WeakSet()


@atexit.register
def _close_open_boards() -> None:
    for board in list(_open_boards):
        board.close()


@dataclass(frozen=True)
class BoardInfo:
    """A board of the machine: its model name, index, variant, serial number and revision."""

    model: str
    index: int
    variant: int
    serial: int
    revision: int


@dataclass(frozen=True)
class Selection:
    """What ``Board.select`` chose: the source configuration, the channel and connector, the
    picture size the configuration gives (0 when the signal decides) and the source handle."""

    config: uuid.UUID
    channel: int
    connector: int
    width: int
    height: int
    source: int


def _hardware_info(model: str, index: int) -> KvHardwareInfo:
    info = KvHardwareInfo(size=HARDWARE_INFO_SIZE)
    answer = lib.kvQueryHardwareInfo(ctypes.byref(device_type(model)), index, ctypes.byref(info))
    if answer != 0:
        raise NoSuchBoard(f"no {model} board with index {index}", function="kvQueryHardwareInfo", result=answer)
    return info


def boards() -> List[BoardInfo]:
    """Every board of the machine, model by model in the library's order."""
    found = []
    cursor = ctypes.c_int(0)
    record = KvDeviceRecord()
    while lib.kvEnumDevices(ctypes.byref(cursor), ctypes.byref(record)) == 0:
        model = model_of(record.deviceType)
        if model is None:
            continue
        for index in range(record.boardCount):
            info = _hardware_info(model, index)
            found.append(BoardInfo(model, index, info.boardVariant, info.serialNumber, info.revision))
    return found


def open(model: str = "alder", index: int = 0) -> "Board":  # noqa: A001 (korvo.open, as the issue names it)
    """Opens a board; use it as a context manager, or call ``close()``."""
    return Board(model, index)


class Board:
    """An open board. ``with korvo.open("alder") as board: ...`` closes it at the end."""

    def __init__(self, model: str = "alder", index: int = 0) -> None:
        self.model = model.lower()
        self.index = index
        self.handle = 0
        info = _hardware_info(self.model, index)
        self.variant: int = info.boardVariant
        self.serial: int = info.serialNumber
        self.handle = lib.kvOpenDevice(ctypes.byref(device_type(self.model)), index)
        if not self.handle:
            raise NoSuchBoard(f"cannot open {self.model} board {index}", function="kvOpenDevice", result=0)
        self._selection: Optional[Selection] = None
        # Held here until closed: a stream's callback must outlive its registration with the
        # library, also when the application drops the stream without closing it.
        self._streams: List[Stream] = []
        self.triggers = TriggerLines(self.handle)
        _open_boards.add(self)

    def close(self) -> None:
        """Stops this board's streams and trigger callback and closes the board (once)."""
        if not self.handle:
            return
        for stream in self._streams:
            stream.close()
        self._streams.clear()
        self.triggers.on_change(None)
        lib.kvCloseDevice(self.handle)
        self.handle = 0

    def __del__(self) -> None:
        self.close()

    def __enter__(self) -> "Board":
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()

    def __repr__(self) -> str:
        return f"<korvo.Board {self.model} {self.index} variant {self.variant}{'' if self.handle else ' closed'}>"

    def inputs(self) -> List[Input]:
        """The named inputs this board takes, with their connectors and channels; besides these,
        ``select`` takes ``"current"`` (the board's own configuration) and any ``config``."""
        channels = channel_count(self.model)
        found = []
        for name in input_names():
            connectors = connector_count(self.model, self.variant, name)
            if connectors:
                found.append(Input(name, connectors, channels))
        return found

    def select(self, input: Optional[str] = None, standard: str = "ntsc", *, square: bool = False,
               connector: Optional[int] = None, channel: int = 0, config: "Union[str, uuid.UUID, None]" = None,
               camera: Optional[str] = None, config_file: Optional[str] = None) -> Selection:  # fmt: skip
        """Selects what the board captures, for the streams and grabs that follow.

        Give one of: ``input`` (``composite``, ``svideo``, ``rgb``, ``ypbpr``, ``rs170``,
        ``rgb+s``, ``ypbpr+s`` in ``standard`` ``ntsc`` or ``pal``, ``square`` pixels or not;
        ``current`` for the board's own configuration), ``config`` (a source configuration's
        identifier) or ``camera`` (a camera configuration stored in ``config_file``, by default
        the user's kvconfig.kvx). Without any, analog boards take ``composite`` and digital ones
        ``current``. Raises BadInput for what the board does not take.
        """
        if (input is not None) + (config is not None) + (camera is not None) > 1:
            raise BadInput("give one of input, config and camera")
        default_connector = 0
        if camera is not None:
            with ConfigFile(config_file) as stored:
                # The stored configuration goes with the file; a copy of it outlives the file.
                chosen = create_source_config(read_source_config(stored.find_camera_guid(camera)))
            connectors = MAX_CONNECTORS
        elif config is not None:
            chosen = parse_config_id(config)
            read_source_config(chosen)
            connectors = MAX_CONNECTORS
        else:
            name = input if input is not None else "composite" if takes_analog_inputs(self.model) else "current"
            if name == "current":
                chosen, connectors, default_connector = exported_guid("KVSOURCECONFIG_CURRENT"), MAX_CONNECTORS, -1
            else:
                if name not in input_names():
                    raise BadInput(f"no input named '{name}' ({', '.join(input_names())}, current)")
                connectors = connector_count(self.model, self.variant, name)
                if not connectors:
                    raise BadInput(f"a {self.model} board of variant {self.variant} has no {name} input")
                chosen = kind_config(name, standard, square)
        connector = default_connector if connector is None else connector
        if not (connector == default_connector or 0 <= connector < connectors):
            raise BadInput(f"no connector {connector} (0 to {connectors - 1})")
        if not 0 <= channel < channel_count(self.model):
            raise BadInput(f"no channel {channel} (0 to {channel_count(self.model) - 1})")
        source = lib.kvSetDeviceInput(self._open_handle(), ctypes.byref(chosen), channel, connector)
        if not source:
            raise BadInput("the board refuses that input", function="kvSetDeviceInput", result=0)
        record = read_source_config(chosen) if default_connector == 0 else None
        width, height = (record.width, record.height) if record is not None and record.width > 0 else (0, 0)
        self._selection = Selection(chosen.to_uuid(), channel, connector, width, height, source)
        return self._selection

    def stream(self, frames: Optional[int] = None, format: FormatSpec = "gray8", *, width: Optional[int] = None,
               height: Optional[int] = None, buffers: int = 8, device_memory: bool = False,
               timeout: float = 5.0) -> Stream:  # fmt: skip
        """Frames of the selected input as NumPy arrays over the capture memory (no copy).

        ``frames``: how many, None for no end. ``format``: a name (``gray8``, ``gray16_le``,
        ``bgr``, ``bgrx``, ``rgb``, ``uyvy``, ``yuy2``, ``i420``, ``mono10``...) or a destination
        format code. ``width`` and ``height``: the selection's picture size unless given (640x480
        when the signal decides). ``buffers``: destinations the board fills in turn; a frame held
        keeps its destination from the board, which drops frames when none is free.
        ``device_memory``: capture into the library's device memory instead of this process's.
        ``timeout``: seconds without a frame before ``CaptureError``.
        """
        selection = self._selection or self.select()
        width = width or selection.width or DEFAULT_SIZE[0]
        height = height or selection.height or DEFAULT_SIZE[1]
        stream = Stream(self._open_handle(), selection.source, frame_shape(format, width, height), width, height,
                        frames=frames, buffers=buffers, device_memory=device_memory, timeout=timeout)  # fmt: skip
        self._streams = [open_stream for open_stream in self._streams if not open_stream.closed]
        self._streams.append(stream)
        return stream

    def grab(self, frames: int = 1, format: FormatSpec = "gray8", **options: object) -> List[Frame]:
        """``frames`` frames of the selected input, each copied out (they hold no board memory).

        Takes ``stream``'s options."""
        return copies(self.stream(frames, format, **options))  # type: ignore[arg-type]

    def video_status(self) -> int:
        """The board's video status word (bit 0: the selected input has a signal)."""
        status = ctypes.c_uint32(0)
        answer = lib.kvGetVideoStatus(self._open_handle(), ctypes.byref(status))
        if answer != 0:
            raise CaptureError("the board does not say its video status", function="kvGetVideoStatus", result=answer)
        return status.value

    def set_adjustment(self, name: str, value: int, input: int = 0) -> None:
        """Sets a picture adjustment of an input: hue, saturation, contrast, brightness, or a gain."""
        answer = lib.kvSetInputAdjustment(self._open_handle(), input, ctypes.byref(self._adjustment(name)), value)
        if answer != 0:
            raise BadInput(f"the board refuses {name} {value} on input {input}", function="kvSetInputAdjustment",
                           result=answer)  # fmt: skip

    def adjustment(self, name: str, input: int = 0) -> int:
        """A picture adjustment's value on an input."""
        value = ctypes.c_int(0)
        answer = lib.kvGetInputAdjustment(self._open_handle(), input, ctypes.byref(self._adjustment(name)),
                                          ctypes.byref(value))  # fmt: skip
        if answer != 0:
            raise BadInput(f"the board has no {name} on input {input}", function="kvGetInputAdjustment", result=answer)
        return value.value

    @staticmethod
    def _adjustment(name: str) -> GUID:
        if name not in _ADJUSTMENTS:
            raise BadInput(f"no adjustment '{name}' ({', '.join(_ADJUSTMENTS)})")
        return exported_guid(_ADJUSTMENTS[name])

    def _open_handle(self) -> int:
        if not self.handle:
            raise CaptureError(f"{self.model} board {self.index} is closed")
        return self.handle
