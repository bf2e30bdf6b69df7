"""`pip install ./python` into a virtual environment that sees the system's packages (NumPy),
without reaching any package index: the installed package imports, from the environment, with
its type information. And an import that cannot find the library says which it looked for."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
import tempfile
import unittest


class InstallTest(unittest.TestCase):
    def test_pip_installs_the_package_into_a_virtual_environment(self):
        with tempfile.TemporaryDirectory() as folder:
            # A copy: building in place would leave build files in the source tree.
            source = shutil.copytree(os.environ["KORVO_PYTHON_SOURCE"], os.path.join(folder, "python"))
            environment = os.path.join(folder, "venv")
            subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", environment], check=True)
            python = os.path.join(environment, "bin", "python")
            subprocess.run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index", "--quiet", source],
                           check=True)  # fmt: skip

            clean = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
            found = subprocess.run(
                [python, "-c", "import korvo, os; print(korvo.__file__); print(os.listdir(os.path.dirname(korvo.__file__)))"],
                capture_output=True, text=True, check=True, cwd=folder, env=clean,
            ).stdout.splitlines()  # fmt: skip
            self.assertTrue(found[0].startswith(os.path.realpath(environment)) or found[0].startswith(environment),
                            found[0])  # fmt: skip
            self.assertIn("py.typed", found[1])

    def test_a_library_that_is_not_there_is_named_on_import(self):
        missing = os.path.join(tempfile.gettempdir(), "no-such-dir", "libkorvo.so")
        done = subprocess.run([sys.executable, "-c", "import korvo"], capture_output=True, text=True,
                              env=dict(os.environ, KORVO_LIBRARY=missing))  # fmt: skip
        self.assertNotEqual(done.returncode, 0)
        self.assertIn(f"ImportError: korvo: cannot load the Korvo library '{missing}'", done.stderr)
        self.assertIn("KORVO_LIBRARY", done.stderr.splitlines()[-1])


if __name__ == "__main__":
    unittest.main()
