"""Edits under the library's edit lock, against the tool and another
process."""

import os
import subprocess
import sys

import pytest

import velmaris

HOLDER = """
import sys, velmaris
with velmaris.Method.edit(sys.argv[1]) as m:
    m.detector.wavelength_1 = 333
    print("holding", flush=True)
    sys.stdin.readline()
"""


def test_an_edit_saves_on_success_and_leaves_the_file_on_an_error(tmp_path,
                                                                  edited):
    path = tmp_path / "m.vmm"
    edited.save(path)
    with velmaris.Method.edit(path) as m:
        assert m == edited
        m.detector.wavelength_1 = 300
    assert velmaris.Method.load(path).detector.wavelength_1 == 300
    before = path.read_bytes()
    with pytest.raises(RuntimeError):
        with velmaris.Method.edit(path) as m:
            m.detector.wavelength_1 = 400
            raise RuntimeError("changed my mind")
    assert path.read_bytes() == before
    # Inside its own edit, a save of the same file does not wait for itself.
    with velmaris.Method.edit(path) as m:
        m.detector.wavelength_1 = 500
        m.save(path, timeout=0)
        with pytest.raises(ValueError, match="already being edited"):
            velmaris.Method.edit(path).__enter__()
    assert velmaris.Method.load(path).detector.wavelength_1 == 500


def test_a_missing_file_cannot_be_edited(tmp_path):
    with pytest.raises(velmaris.MethodFileError) as caught:
        with velmaris.Method.edit(tmp_path / "missing.vmm"):
            pass  # pragma: no cover
    assert caught.value.reason == "file error"


@pytest.fixture
def held(tmp_path, edited):
    """A method file that another process is editing."""
    path = tmp_path / "held.vmm"
    edited.save(path)
    holder = subprocess.Popen([sys.executable, "-c", HOLDER, str(path)],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              env=dict(os.environ), text=True)
    assert holder.stdout.readline() == "holding\n"
    yield path
    holder.stdin.write("\n")
    holder.stdin.close()
    assert holder.wait(timeout=60) == 0


def test_a_save_waits_for_another_edit_and_gives_up(held, edited):
    with pytest.raises(velmaris.MethodFileError, match="locked by another edit"):
        edited.save(held, timeout=0.2)
    with pytest.raises(velmaris.MethodFileError, match="locked by another edit"):
        with velmaris.Method.edit(held, timeout=0.2):
            pass  # pragma: no cover
    assert velmaris.Method.load(held) == edited


def test_the_tool_and_python_exclude_each_other(held, lcmethod):
    env = {"LCMETHOD_LOCK_WAIT_MS": "200"}
    result = lcmethod.run("set", held, "VelMarisUVDetectorMethod/Wavelength 1=1",
                          check=False, env=env)
    assert result.returncode == 3
    assert b"locked by another edit" in result.stderr
