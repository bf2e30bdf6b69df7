"""Destination formats by name and code, and the NumPy shape a frame of each has.

The names are those video people know from GStreamer and OpenCV (``gray8``, ``bgr``,
``uyvy``, ``i420``...); any destination format code of the C header is taken too. A format
with one plane of whole samples becomes a 2-D (grey) or 3-D (colour, packed) array; planar
4:2:0 is the (height * 3 / 2, width) array OpenCV's colour conversions take; the other planar
and packed-bit formats are one flat array of the frame's bytes.
"""

from __future__ import annotations

from dataclasses import dataclass
from typing import Tuple, Union

import numpy as np

from .errors import CaptureError

FormatSpec = Union[str, int]

# The codes kvcapture and the library know (include/korvo/korvo.h, KV_FORMAT_*).
_CODES = {
    0x0F, 0x10, 0x18, 0x20, 0x10C, 0x10F, 0x110, 0x111, 0x120, 0x208, 0x20A, 0x20C, 0x20D, 0x210,
    0x408, 0x808, 0x1018, 0x1118, 0x1130, 0x2018,
}  # fmt: skip

_NAMES = {
    "gray8": 0x208,
    "mono8": 0x208,
    "mono10": 0x20A,
    "mono12": 0x20C,
    "mono14": 0x20D,
    "gray16_le": 0x210,
    "mono16": 0x210,
    "bgr": 0x18,
    "bgrx": 0x20,
    "rgb": 0x2018,
    "uyvy": 0x10F,
    "yuy2": 0x110,
    "i420": 0x10C,
}


@dataclass(frozen=True)
class FrameShape:
    """How a frame of one format and size lies in memory, as a NumPy array sees it."""

    code: int
    shape: Tuple[int, ...]
    dtype: np.dtype
    nbytes: int  # what the destination's memory holds: width x height x the code's bytes per pixel


def format_code(spec: FormatSpec) -> int:
    """The destination format code of a name (``"gray8"``) or a code (``0x208``)."""
    code = _NAMES.get(spec.lower()) if isinstance(spec, str) else spec
    if code not in _CODES:
        known = ", ".join(sorted(_NAMES))
        raise CaptureError(f"no destination format {spec!r} (one of {known}, or a KV_FORMAT_ code)")
    return int(code)


def frame_shape(spec: FormatSpec, width: int, height: int) -> FrameShape:
    code = format_code(spec)
    # As the library sizes a buffer destination: the code's low byte is its bits per pixel.
    bytes_per_pixel = ((code & 0xFF) + 7) // 8
    nbytes = width * height * bytes_per_pixel
    u8, u16 = np.dtype(np.uint8), np.dtype("<u2")
    if code in (0x208, 0x808):
        return FrameShape(code, (height, width), u8, nbytes)
    if code in (0x20A, 0x20C, 0x20D, 0x210):
        return FrameShape(code, (height, width), u16, nbytes)
    if code in (0x18, 0x2018):
        return FrameShape(code, (height, width, 3), u8, nbytes)
    if code == 0x20:
        return FrameShape(code, (height, width, 4), u8, nbytes)
    if code in (0x10F, 0x110):
        return FrameShape(code, (height, width, 2), u8, nbytes)
    if code == 0x10C:
        return FrameShape(code, (height * 3 // 2, width), u8, nbytes)
    return FrameShape(code, (nbytes,), u8, nbytes)
