"""The README's Python examples, run as they stand."""

import os
import re
import subprocess
import sys

import pytest

import vemo
from conftest import SOURCE
from vemo.sim import VirtualUnit

# The children import the package these tests import.
PACKAGE_PATH = os.pathsep.join([os.path.dirname(os.path.dirname(vemo.__file__)),
                                os.environ.get("PYTHONPATH", "")])


def readme_file(name):
    """The README's python block that starts with the comment "# NAME"."""
    text = (SOURCE / "README.md").read_text(encoding="utf-8")
    for block in re.findall(r"```python\n(.*?)```", text, flags=re.S):
        if block.startswith(f"# {name}\n"):
            return block
    pytest.fail(f"the README has no python block '# {name}'")


def test_example(tmp_path):
    with VirtualUnit(operator=["bank-debit"], link=str(tmp_path / "vemo-sim.tty")):
        (tmp_path / "example.py").write_text(readme_file("example.py"))
        env = {**os.environ, "XDG_RUNTIME_DIR": str(tmp_path), "PYTHONPATH": PACKAGE_PATH}
        ran = subprocess.run([sys.executable, "example.py"], cwd=tmp_path, env=env,
                             capture_output=True, text=True, timeout=60)
    assert ran.returncode == 0, ran.stderr
    stripe, number = ran.stdout.splitlines()
    assert stripe.startswith("stripe: ") and "=" in stripe
    assert number == "card number: " + stripe[len("stripe: "):].split("=")[0]


def test_fixture_example(tmp_path):
    (tmp_path / "test_reader.py").write_text(readme_file("test_reader.py"))
    ran = subprocess.run([sys.executable, "-m", "pytest", "-q", "-p", "vemo.pytest_plugin",
                          "-p", "no:cacheprovider", "test_reader.py"],
                         cwd=tmp_path, env={**os.environ, "PYTHONPATH": PACKAGE_PATH},
                         capture_output=True, text=True, timeout=60)
    assert ran.returncode == 0, ran.stdout + ran.stderr
    assert "2 passed" in ran.stdout
