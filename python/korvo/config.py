"""Camera configurations and named settings in a configuration file (kvconfig.kvx).

A camera configuration binds a name to a source configuration; ``Board.select(camera=...)``
captures with it. Settings are named text values. Changes are written when the file is saved
or closed; several programs may change one file at once (the library merges each save into
what is on disk).
"""

from __future__ import annotations

import ctypes
import os
import uuid
from typing import Dict, Optional

from ._library import GUID, lib
from .errors import ConfigError

# The library's longest name or value, 511 bytes, and its terminator.
_TEXT_BYTES = 512


class ConfigFile:
    """A configuration file, open until ``close()`` (or the end of its ``with`` block).

    ``path`` None opens kvconfig.kvx in the user's application-data folder.
    """

    def __init__(self, path: "Optional[str | os.PathLike[str]]" = None) -> None:
        self.path = None if path is None else os.fspath(path)
        self._handle = lib.kvOpenConfigA(None if self.path is None else self.path.encode())
        if not self._handle:
            raise ConfigError(f"cannot open the configuration file {self.path or 'kvconfig.kvx'}",
                              function="kvOpenConfigA", result=0)  # fmt: skip

    def close(self) -> None:
        """Saves what changed and closes the file (once)."""
        if self._handle:
            handle, self._handle = self._handle, 0
            self._check_saved(lib.kvCloseConfig(handle), "kvCloseConfig")

    def save(self) -> None:
        """Writes what was changed through this file now."""
        self._check_saved(lib.kvSaveConfig(self._open_handle()), "kvSaveConfig")

    def _check_saved(self, answer: int, function: str) -> None:
        if answer != 0:
            cause = ctypes.get_errno()
            raise ConfigError(f"cannot save the configuration file {self.path or 'kvconfig.kvx'}"
                              f"{': ' + os.strerror(cause) if cause else ''}", function=function,
                              result=answer)  # fmt: skip

    def __enter__(self) -> "ConfigFile":
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()

    def cameras(self) -> Dict[str, uuid.UUID]:
        """Every camera configuration: its name and its source configuration's identifier."""
        found: Dict[str, uuid.UUID] = {}
        name = ctypes.create_string_buffer(_TEXT_BYTES)
        config = GUID()
        walk = lib.kvGetFirstCameraConfigA(self._open_handle(), name, _TEXT_BYTES, ctypes.byref(config))
        if not walk:
            return found
        try:
            while True:
                found[name.value.decode()] = config.to_uuid()
                if lib.kvGetNextCameraConfigA(walk, name, _TEXT_BYTES, ctypes.byref(config)) != 0:
                    return found
        finally:
            lib.kvCloseConfigEnum(walk)

    def find_camera(self, name: str) -> uuid.UUID:
        """The source configuration a camera configuration names; ConfigError when there is none."""
        return self.find_camera_guid(name).to_uuid()

    def find_camera_guid(self, name: str) -> GUID:
        config = GUID()
        answer = lib.kvFindCameraConfigA(self._open_handle(), name.encode(), ctypes.byref(config))
        if answer != 0:
            raise ConfigError(f"no camera configuration '{name}'", function="kvFindCameraConfigA", result=answer)
        return config

    def add_camera(self, name: str, config: "uuid.UUID | str") -> None:
        """Binds ``name`` to a source configuration (``Selection.config`` of a board's selection,
        or an identifier); a name already there is rebound."""
        value = config if isinstance(config, uuid.UUID) else uuid.UUID(config.strip().strip("{}"))
        answer = lib.kvAddCameraConfigA(self._open_handle(), name.encode(), ctypes.byref(GUID.from_uuid(value)))
        if answer != 0:
            raise ConfigError(f"cannot store camera configuration '{name}'", function="kvAddCameraConfigA",
                              result=answer)  # fmt: skip

    def delete_camera(self, name: str) -> None:
        answer = lib.kvDeleteCameraConfigA(self._open_handle(), name.encode())
        if answer != 0:
            raise ConfigError(f"no camera configuration '{name}'", function="kvDeleteCameraConfigA", result=answer)

    def get(self, name: str, default: str = "") -> str:
        """A setting's value, ``default`` when it is not set."""
        value = ctypes.create_string_buffer(_TEXT_BYTES)
        answer = lib.kvGetConfigValueA(self._open_handle(), name.encode(), value, _TEXT_BYTES, default.encode())
        if answer != 0:
            raise ConfigError(f"cannot read setting '{name}'", function="kvGetConfigValueA", result=answer)
        return value.value.decode()

    def set(self, name: str, value: str) -> None:
        answer = lib.kvSetConfigValueA(self._open_handle(), name.encode(), str(value).encode())
        if answer != 0:
            raise ConfigError(f"cannot set '{name}' (names are XML element names; names and values at most 511 "
                              "bytes)", function="kvSetConfigValueA", result=answer)  # fmt: skip

    def _open_handle(self) -> int:
        if not self._handle:
            raise ConfigError("the configuration file is closed")
        return self._handle
