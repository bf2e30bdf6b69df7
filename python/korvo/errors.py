"""The exceptions the package raises when the library refuses a request.

The library answers failures with a result (-1, a null handle, a KV_UNLOCK_ code) and no text
of its own, so each exception carries the export that failed, what it answered, and a
sentence that says what was asked. The subclasses also derive from the built-in exception a
Python programmer would catch for the same fault (a bad name is a ValueError, a missing
board a LookupError), so code that knows nothing of Korvo still handles them.
"""

from __future__ import annotations

from typing import Optional


class KorvoError(Exception):
    """A request the library (or the package, before asking it) refused.

    ``function`` is the library export that failed and ``result`` what it answered (``0``
    for a null handle); both are ``None`` when the package refused before asking the library
    (an unknown name).
    """

    def __init__(self, message: str, *, function: Optional[str] = None, result: Optional[int] = None) -> None:
        detail = f" ({function} answered {result:#x})" if function is not None and result is not None else ""
        super().__init__(message + detail)
        self.message = message
        self.function = function
        self.result = result


class NoSuchBoard(KorvoError, LookupError):
    """No board of that model and index, or a model name the library does not have."""


class BadInput(KorvoError, ValueError):
    """An input, standard, source configuration or camera that the board does not take."""


class CaptureError(KorvoError):
    """Destinations, connections or capture that the board refused, or frames that stopped."""


class ConfigError(KorvoError):
    """A configuration file, camera configuration or setting that could not be read or written."""


class TriggerError(KorvoError):
    """A trigger line the board does not have, or a state it refused."""
