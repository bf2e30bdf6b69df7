"""The host library, loaded once, with the records and prototypes of the exports we call.

The library is the one `KORVO_LIBRARY` names (a path, for a build tree or a private
installation), else the installed ``libkorvo.so.<soversion>`` found by the system's loader.
Every export is declared with its argument and result types here, so that ctypes converts
handles and pointers the way the C header says and never guesses an ``int``. ctypes gives
the interpreter's lock up for the length of every call: a call that waits for the board
(stopping a callback, a command to the DSP) never holds up the callback that it waits for.
"""

from __future__ import annotations

import ctypes
import os
import uuid
from ctypes import POINTER, c_char_p, c_int, c_int32, c_uint8, c_uint16, c_uint32, c_void_p

# The major version of the library this package was written against (its soname).
SOVERSION = 1

KvHandle = c_uint32


class GUID(ctypes.Structure):
    _fields_ = [("Data1", c_uint32), ("Data2", c_uint16), ("Data3", c_uint16), ("Data4", c_uint8 * 8)]

    @classmethod
    def from_uuid(cls, value: uuid.UUID) -> "GUID":
        # A GUID keeps its first three fields in the machine's order; uuid.bytes_le is that.
        return cls.from_buffer_copy(value.bytes_le)

    def to_uuid(self) -> uuid.UUID:
        return uuid.UUID(bytes_le=bytes(self))


class KvDeviceRecord(ctypes.Structure):
    _fields_ = [("deviceType", GUID), ("name", c_uint16 * 128), ("boardCount", c_uint32)]


class KvHardwareInfo(ctypes.Structure):
    _fields_ = [
        ("size", c_uint32),
        ("serialNumber", c_uint32),
        ("reserved0", c_uint32),
        ("revision", c_uint32),
        ("modelName", c_uint16 * 64),
        ("boardVariant", c_uint32),
        ("modelCode", c_uint32),
        ("reserved1", c_uint8 * 808),
    ]


class KvSourceConfig(ctypes.Structure):
    _fields_ = [
        ("configType", c_int32),
        ("xOffset", c_int32),
        ("yOffset", c_int32),
        ("width", c_int32),
        ("height", c_int32),
        ("cameraLinkMode", c_int32),
        ("pixelClock", c_int32),
        ("bayerMode", c_int32),
        ("cameraControlDirection", c_uint16),
        ("cameraControlDefault", c_uint16),
        ("ignoreValidFlags", c_uint16),
        ("videoStandard", c_uint16),
        ("videoType", c_int32),
        ("squarePixel", c_uint16),
        ("syncOnGreen", c_uint16),
        ("Flags", c_uint32),
        ("roiLeft", c_uint16),
        ("roiTop", c_uint16),
        ("roiRight", c_uint16),
        ("roiBottom", c_uint16),
        ("reserved", c_uint8 * 64),
    ]


class KvTriggerEvent(ctypes.Structure):
    _fields_ = [("line", c_uint32), ("level", c_uint32), ("reserved", c_uint8 * 24)]


class KvTriggerInfo(ctypes.Structure):
    _fields_ = [("count", c_uint32), ("events", POINTER(KvTriggerEvent)), ("reserved", c_uint8 * 24)]


# The frame record is read as raw words in the destination callback (see stream.py): the
# callback takes its address, not a ctypes structure, which would cost a conversion per frame.
FRAME_INFO_SIZE = 64
DestCallback = ctypes.CFUNCTYPE(c_int32, c_void_p, c_void_p)
TriggerCallback = ctypes.CFUNCTYPE(c_int32, c_void_p, POINTER(KvTriggerInfo))

HARDWARE_INFO_SIZE = 960
assert ctypes.sizeof(GUID) == 16 and ctypes.sizeof(KvDeviceRecord) == 276
assert ctypes.sizeof(KvHardwareInfo) == HARDWARE_INFO_SIZE and ctypes.sizeof(KvSourceConfig) == 124

_G = POINTER(GUID)

# name: (result type, argument types)
_PROTOTYPES = {
    "kvEnumDevices": (c_int, [POINTER(c_int), POINTER(KvDeviceRecord)]),
    "kvOpenDevice": (KvHandle, [_G, c_int]),
    "kvCloseDevice": (c_int, [KvHandle]),
    "kvGetHardwareInfo": (c_int, [KvHandle, POINTER(KvHardwareInfo)]),
    "kvQueryHardwareInfo": (c_int, [_G, c_int, POINTER(KvHardwareInfo)]),
    "kvCapture": (c_int, [KvHandle, c_int]),
    "kvGetCaptureStatus": (c_int, [KvHandle, POINTER(c_uint32)]),
    "kvGetVideoStatus": (c_int, [KvHandle, POINTER(c_uint32)]),
    "kvSetInputAdjustment": (c_int, [KvHandle, c_int, _G, c_int]),
    "kvGetInputAdjustment": (c_int, [KvHandle, c_int, _G, POINTER(c_int)]),
    "kvAllocateDeviceMemory": (KvHandle, [c_uint32, c_uint32]),
    "kvFreeDeviceMemory": (c_int, [KvHandle]),
    "kvLockDeviceMemory": (c_void_p, [KvHandle]),
    "kvUnlockDeviceMemory": (c_int, [KvHandle]),
    "kvCreateDestFromBufferEx": (KvHandle, [c_void_p, c_int, c_int, c_int, c_int]),
    "kvCreateDestFromDeviceMemory": (KvHandle, [KvHandle, c_int, c_int, c_int]),
    "kvDeleteDest": (c_int, [KvHandle]),
    "kvCreateSurfaceContainer": (KvHandle, [POINTER(KvHandle), c_int]),
    "kvCreateSurfaceConnection": (KvHandle, [KvHandle, KvHandle]),
    "kvDeleteSurfaceConnection": (c_int, [KvHandle]),
    "kvUnlockDest": (c_uint32, [KvHandle, KvHandle]),
    "kvSetDestCallback": (c_int, [KvHandle, DestCallback, c_void_p]),
    "kvGetTriggerCount": (c_int, [KvHandle]),
    "kvGetTriggerCaps": (c_int, [KvHandle, c_int, POINTER(c_uint32)]),
    "kvGetTriggerState": (c_int, [KvHandle, c_int, POINTER(c_uint32)]),
    "kvSetTriggerState": (c_int, [KvHandle, c_int, c_int]),
    "kvSetTriggerStateEx": (c_int, [KvHandle, c_int, c_int, c_int, c_int, c_int, c_int]),
    "kvSetTriggerCallback": (c_int, [KvHandle, TriggerCallback, c_void_p]),
    "kvCreateSourceConfiguration": (c_int, [POINTER(KvSourceConfig), _G]),
    "kvGetSourceConfiguration": (c_int, [_G, POINTER(KvSourceConfig)]),
    "kvSetDeviceInput": (KvHandle, [KvHandle, _G, c_int, c_int]),
    "kvOpenConfigA": (KvHandle, [c_char_p]),
    "kvCloseConfig": (c_int, [KvHandle]),
    "kvSaveConfig": (c_int, [KvHandle]),
    "kvGetConfigValueA": (c_int, [KvHandle, c_char_p, c_char_p, c_int, c_char_p]),
    "kvSetConfigValueA": (c_int, [KvHandle, c_char_p, c_char_p]),
    "kvAddCameraConfigA": (c_int, [KvHandle, c_char_p, _G]),
    "kvDeleteCameraConfigA": (c_int, [KvHandle, c_char_p]),
    "kvFindCameraConfigA": (c_int, [KvHandle, c_char_p, _G]),
    "kvGetFirstCameraConfigA": (KvHandle, [KvHandle, c_char_p, c_int, _G]),
    "kvGetNextCameraConfigA": (c_int, [KvHandle, c_char_p, c_int, _G]),
    "kvCloseConfigEnum": (c_int, [KvHandle]),
}


def _load() -> ctypes.CDLL:
    path = os.environ.get("KORVO_LIBRARY") or f"libkorvo.so.{SOVERSION}"
    try:
        # use_errno: the configuration file's saves say why they failed in errno.
        library = ctypes.CDLL(path, use_errno=True)
    except OSError as error:
        raise ImportError(
            f"korvo: cannot load the Korvo library '{path}' ({error}); install libkorvo or set "
            "KORVO_LIBRARY to the path of libkorvo.so"
        ) from error
    for name, (result, arguments) in _PROTOTYPES.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments
    return library


lib = _load()


def exported_guid(name: str) -> GUID:
    """One of the library's named identifiers (a device type, a source configuration...)."""
    return GUID.in_dll(lib, name)
