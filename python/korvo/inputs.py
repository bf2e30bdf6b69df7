"""Board models and analog inputs by the names kvcapture's users type.

The table of input kinds mirrors kvcapture's (tools/kvcapture/board_names.cpp), which lives in C++
only: the same names, the same built-in source configurations behind them (read from the
library's exports by name, never copied as numbers), the same connectors per board. The test
``test_inputs_agree_with_kvcapture`` (tests/python/test_boards.py) compares the two on every
model, so a change to one that misses the other fails.
"""

from __future__ import annotations

import ctypes
import uuid
from dataclasses import dataclass
from typing import Dict, Optional, Tuple

from ._library import GUID, KvSourceConfig, exported_guid, lib
from .errors import BadInput, NoSuchBoard

# Board models in the order the library enumerates them: the name, the device type's export,
# whether the board takes the named analog inputs, and the channels it captures at once.
_MODELS: Dict[str, Tuple[str, bool, int]] = {
    "alder": ("KVDEVICE_ALDER", True, 1),
    "birch": ("KVDEVICE_BIRCH", False, 1),
    "cedar": ("KVDEVICE_CEDAR", True, 4),
    "birchhd": ("KVDEVICE_BIRCHHD", False, 1),
}

# Each kind's configuration exports by standard and sampling; a kind with separate sync that
# has no built-in configuration of its own takes the one of the kind it derives from, with
# the sync moved off green.
_KINDS: Dict[str, Tuple[str, bool]] = {
    "composite": ("COMPOSITE", False),
    "svideo": ("SVIDEO", False),
    "rgb": ("RGB", False),
    "ypbpr": ("YPBPR", False),
    "rs170": ("RS170", False),
    "rgb+s": ("RGB_SEPARATE_SYNC", False),
    "ypbpr+s": ("YPBPR", True),
}

STANDARDS = ("ntsc", "pal")
# The most connectors any board has.
MAX_CONNECTORS = 9


def model_names() -> Tuple[str, ...]:
    return tuple(_MODELS)


def device_type(model: str) -> GUID:
    """The device type of a model name; NoSuchBoard for a name the library has no model of."""
    entry = _MODELS.get(model.lower())
    if entry is None:
        raise NoSuchBoard(f"no board model '{model}' (one of {', '.join(_MODELS)})")
    return exported_guid(entry[0])


def model_of(type_id: GUID) -> Optional[str]:
    """The name of a device type, None for one this package does not name."""
    for name, (export, _, _) in _MODELS.items():
        if bytes(exported_guid(export)) == bytes(type_id):
            return name
    return None


def takes_analog_inputs(model: str) -> bool:
    return _MODELS[model][1]


def channel_count(model: str) -> int:
    return _MODELS[model][2]


def input_names() -> Tuple[str, ...]:
    return tuple(_KINDS)


def connector_count(model: str, variant: int, kind: str) -> int:
    """The connectors (0 .. n-1) a board of this model and variant takes the kind on; 0 for none."""
    composite = kind in ("composite", "rs170")
    if model == "cedar":
        return 1 if composite else 0
    if model != "alder":
        return 0
    # Variant 3 boards wire three composite connectors and one S-Video connector only.
    if variant == 3:
        return {"composite": 3, "svideo": 1}.get(kind, 0)
    return 9 if composite else 6 if kind == "svideo" else 3


def kind_config(kind: str, standard: str, square: bool) -> GUID:
    """The source configuration of an analog input kind in a standard and sampling."""
    if kind not in _KINDS:
        raise BadInput(f"no input named '{kind}' ({', '.join(_KINDS)}, current)")
    if standard not in STANDARDS:
        raise BadInput(f"no standard '{standard}' ({', '.join(STANDARDS)})")
    stem, separate_sync = _KINDS[kind]
    export = f"KV_SOURCE_CONFIG_{stem}_{standard.upper()}{'_SQUARE' if square else ''}"
    builtin = exported_guid(export)
    if not separate_sync:
        return builtin
    record = read_source_config(builtin)
    record.syncOnGreen = 0
    return create_source_config(record)


def read_source_config(config: GUID) -> KvSourceConfig:
    record = KvSourceConfig()
    answer = lib.kvGetSourceConfiguration(ctypes.byref(config), ctypes.byref(record))
    if answer != 0:
        raise BadInput(
            f"no source configuration {config.to_uuid()}", function="kvGetSourceConfiguration", result=answer
        )
    return record


def create_source_config(record: KvSourceConfig) -> GUID:
    made = GUID()
    answer = lib.kvCreateSourceConfiguration(ctypes.byref(record), ctypes.byref(made))
    if answer != 0:
        raise BadInput("the library cannot make that source configuration", function="kvCreateSourceConfiguration",
                       result=answer)  # fmt: skip
    return made


def parse_config_id(config: "str | uuid.UUID") -> GUID:
    """A source configuration identifier from text ("{...}" or bare) or a UUID."""
    try:
        value = config if isinstance(config, uuid.UUID) else uuid.UUID(config.strip().strip("{}"))
    except ValueError:
        raise BadInput(f"'{config}' is no source configuration identifier") from None
    return GUID.from_uuid(value)


@dataclass(frozen=True)
class Input:
    """An input a board takes: its name, its connectors and channels, its standards."""

    name: str
    connectors: int
    channels: int
    standards: Tuple[str, ...] = STANDARDS
