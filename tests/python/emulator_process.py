"""Runs the real korvo-emulator for the Python tests, in a private runtime directory, as
tests/support/emulator_process.cpp does for the C++ ones.

The library scans the boards once per process, so each test module starts one emulator for
all its tests (setUpClass) and runs as a ctest of its own. The emulator's path comes from
``KORVO_EMULATOR``, which CMake sets; the library's runtime directory and home (where the
configuration file lives) are this run's own.
"""

from __future__ import annotations

import os
import selectors
import shutil
import subprocess
import tempfile
from typing import Dict

_READY_LINE = b"korvo-emulator: ready\n"
# Generous: sanitizer builds start slowly on a busy machine.
_READY_SECONDS = 20


class RunningEmulator:
    """A foreground emulator, started and ready, whose runtime directory this process's library
    uses from then on; ``stop()`` ends it with SIGTERM, which it must answer with exit code 0."""

    def __init__(self, *arguments: str) -> None:
        self.directory = tempfile.mkdtemp(prefix="korvo-test-")
        self.home = os.path.join(self.directory, "home")
        os.mkdir(self.home, 0o700)
        os.environ["KORVO_RUNTIME_DIR"] = self.directory
        os.environ["HOME"] = self.home
        os.environ["XDG_CONFIG_HOME"] = self.home
        given = list(arguments)
        # The suite may name the driver route for every test, as it does for the C++ ones.
        driver = os.environ.get("KORVO_TEST_DRIVER")
        if driver and "--driver" not in given:
            given += ["--driver", driver]
        self.process = subprocess.Popen(
            [emulator_path(), *given, "--log", "guest-errors"], stdout=subprocess.PIPE, env=self._environment()
        )
        seen = self._read_ready()
        if seen != _READY_LINE:
            self.process.kill()
            self.process.wait()
            shutil.rmtree(self.directory, ignore_errors=True)
            raise RuntimeError(f"korvo-emulator did not become ready; it said {seen!r}")

    @classmethod
    def for_class(cls, test_class, *arguments: str) -> "RunningEmulator":
        """An emulator for the tests of a class, stopped after them (also when they fail), which
        must then end cleanly."""
        emulator = cls(*arguments)

        def stop() -> None:
            code = emulator.stop()
            if code != 0:
                raise AssertionError(f"korvo-emulator stopped with exit code {code}")

        test_class.addClassCleanup(stop)
        return emulator

    def ctl(self, *arguments: str) -> str:
        """Runs ``korvo-emulator ctl ARGUMENTS`` against this emulator; its output (fails on an error)."""
        done = subprocess.run([emulator_path(), "ctl", *arguments], capture_output=True, env=self._environment(),
                              check=True)  # fmt: skip
        return done.stdout.decode()

    def stats(self, board: int) -> Dict[str, int]:
        """The ``key=value`` lines of ``ctl stats BOARD``."""
        pairs = (line.split("=", 1) for line in self.ctl("stats", str(board)).split())
        return {key: int(value) for key, value in pairs if value.isdigit()}

    def stop(self) -> int:
        """Stops it (SIGTERM) and answers its exit code."""
        self.process.terminate()
        code = self.process.wait()
        self.process.stdout.close()
        shutil.rmtree(self.directory, ignore_errors=True)
        return code

    def _environment(self) -> Dict[str, str]:
        return dict(os.environ, KORVO_RUNTIME_DIR=self.directory)

    def _read_ready(self) -> bytes:
        seen = b""
        with selectors.DefaultSelector() as selector:
            selector.register(self.process.stdout, selectors.EVENT_READ)
            while len(seen) < len(_READY_LINE) and selector.select(timeout=_READY_SECONDS):
                byte = os.read(self.process.stdout.fileno(), 1)
                if not byte:
                    break
                seen += byte
        return seen


def emulator_path() -> str:
    return os.environ["KORVO_EMULATOR"]

