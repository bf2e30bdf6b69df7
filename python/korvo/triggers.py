"""A board's trigger lines: what each can do, its level, forcing it, and a callback for changes.

Lines are numbered from 0; every board has 16 unless its program says otherwise. The change
callback runs on the board's service thread (as the library's trigger callback does), with
the lines that changed in ascending order; it should be short, and hand work to another
thread (a queue) rather than do it there: while it runs, the board delivers no frame.
"""

from __future__ import annotations

import ctypes
from dataclasses import dataclass
from typing import Callable, List, Optional

from ._library import KvTriggerInfo, TriggerCallback, lib
from .errors import TriggerError

LOW, HIGH, RELEASE = 0, 1, 2
_STATES = {"low": LOW, "high": HIGH, "release": RELEASE}
_CAPS = {"input": 0x1, "output": 0x2, "relay": 0x4, "strobe": 0x8}


@dataclass(frozen=True)
class TriggerChange:
    """One line that changed level."""

    line: int
    level: int


class TriggerLines:
    """The trigger lines of an open board (``board.triggers``)."""

    def __init__(self, device: int) -> None:
        self._device = device
        self._callback = TriggerCallback()  # kept while the library may call it

    def count(self) -> int:
        lines = lib.kvGetTriggerCount(self._device)
        if lines < 0:
            raise TriggerError("the board does not say its trigger lines", function="kvGetTriggerCount", result=lines)
        return lines

    def caps(self, line: int) -> List[str]:
        """What a line can do: any of ``input``, ``output``, ``relay``, ``strobe``."""
        caps = ctypes.c_uint32(0)
        answer = lib.kvGetTriggerCaps(self._device, line, ctypes.byref(caps))
        if answer != 0:
            raise TriggerError(f"no trigger line {line}", function="kvGetTriggerCaps", result=answer)
        return [name for name, bit in _CAPS.items() if caps.value & bit]

    def level(self, line: int) -> int:
        state = ctypes.c_uint32(0)
        answer = lib.kvGetTriggerState(self._device, line, ctypes.byref(state))
        if answer != 0:
            raise TriggerError(f"no trigger line {line}", function="kvGetTriggerState", result=answer)
        return state.value

    def set(self, line: int, state: str, *, delay: int = -1, width: int = -1) -> None:
        """Forces a line ``low`` or ``high``, or ``release``s it to follow its input; on a strobe
        line, ``delay`` and ``width`` time a pulse."""
        if state not in _STATES:
            raise TriggerError(f"no trigger state '{state}' (low, high, release)")
        answer = lib.kvSetTriggerStateEx(self._device, line, _STATES[state], delay, width, -1, 0)
        if answer != 0:
            raise TriggerError(f"the board refuses {state} on trigger line {line}", function="kvSetTriggerStateEx",
                               result=answer)  # fmt: skip

    def on_change(self, callback: Optional[Callable[[List[TriggerChange]], None]]) -> None:
        """Calls ``callback`` with the lines that changed, on the board's service thread; None
        removes it (and waits for a call that is running)."""
        # A null function pointer (TriggerCallback()) removes it.
        wrapped = TriggerCallback() if callback is None else TriggerCallback(lambda _, info: _deliver(callback, info))
        answer = lib.kvSetTriggerCallback(self._device, wrapped, None)
        if answer != 0 and callback is not None:
            raise TriggerError("the board refuses a trigger callback", function="kvSetTriggerCallback", result=answer)
        self._callback = wrapped


def _deliver(callback: Callable[[List[TriggerChange]], None], info: "ctypes._Pointer[KvTriggerInfo]") -> int:
    record = info.contents
    callback([TriggerChange(record.events[i].line, record.events[i].level) for i in range(record.count)])
    return 0
