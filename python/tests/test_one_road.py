"""Every face that rewrites a method file walks one road, so each hazard
meets every face alike: no change and no file is lost, and a refusal says
why and changes nothing.

Faces: the tool's set and gradient add, Python's Method.edit and its load
then save, and a host's own program on the public edit transaction
(tests/host/edit_host.cc). A fault at each file-system call of that road is
held to the same outcome in-process, where the fault-injecting file seam
reaches (tests/reliability/edit_fault_test.cc)."""

import os
import signal
import stat
import subprocess
import sys
import time

import pytest

import velmaris

WAVELENGTH = "VelMarisUVDetectorMethod/Wavelength 1"

EDIT = """
import sys, velmaris
path, value, force = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "force"
try:
    with velmaris.Method.edit(path, force=force) as m:
        m.detector.wavelength_1 = value
except velmaris.MethodFileError as error:
    print(error, file=sys.stderr)
    sys.exit(3)
"""

LOAD_THEN_SAVE = """
import sys, velmaris
path, value, force = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "force"
try:
    m = velmaris.Method.load(path)
    print("loaded", flush=True)
    sys.stdin.readline()
    m.detector.wavelength_1 = value
    m.save(path, force=force)
except velmaris.MethodFileError as error:
    print(error, file=sys.stderr)
    sys.exit(3)
"""


def tool():
    path = os.environ.get("LCMETHOD")
    if not path or not os.path.exists(path):
        pytest.skip("the lcmethod tool is not built")
    return path


def host():
    path = os.environ.get("EDIT_HOST")
    if not path or not os.path.exists(path):
        pytest.skip("the host program is not built")
    return path


def clean_env(python=False):
    env = dict(os.environ)
    env.pop("VELMARIS_REGISTRY", None)
    if not python:
        # A sanitizer runtime preloaded into python3 is not the tool's.
        env.pop("LD_PRELOAD", None)
    return env


class Face:
    """One way to change the first wavelength (or add a row) of a file."""

    def __init__(self, name, argv, changed, pauses=False):
        self.name = name
        self._argv = argv
        self._changed = changed
        self.pauses = pauses  # loads, then waits for a line before saving

    def start(self, path, value, force=False):
        argv = self._argv(str(path), value, force)
        return subprocess.Popen(argv, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=clean_env(python=argv[0] == sys.executable))

    def run(self, path, value, force=False, between=None):
        """Runs the face; `between` runs after its load and before its save
        (for a face that pauses there), else beside it. Returns (exit
        status, standard error)."""
        process = self.start(path, value, force)
        if self.pauses:
            assert process.stdout.readline() == b"loaded\n"
        if between is not None:
            between()
        out, err = process.communicate(b"\n", timeout=60)
        return process.returncode, err.decode(errors="replace")

    def changed(self, path, value):
        return self._changed(velmaris.Method.load(path), value)


def wavelength_is(m, value):
    return m.detector.wavelength_1 == value


def row_at(m, value):
    return any(row.time == float(value) for row in m.gradient.table)


FACES = [
    Face("tool set",
         lambda p, v, f: [tool(), "set", p, f"{WAVELENGTH}={v}"] +
         (["--force"] if f else []), wavelength_is),
    Face("tool gradient add",
         lambda p, v, f: [tool(), "gradient", p, "add", f"time={v}", "B=10"] +
         (["--force"] if f else []), row_at),
    Face("Python Method.edit",
         lambda p, v, f: [sys.executable, "-c", EDIT, p, str(v),
                          "force" if f else "-"], wavelength_is),
    Face("Python load then save",
         lambda p, v, f: [sys.executable, "-c", LOAD_THEN_SAVE, p, str(v),
                          "force" if f else "-"], wavelength_is, pauses=True),
    Face("host transaction",
         lambda p, v, f: [host(), "set", p, str(v)] + (["--force"] if f else []),
         wavelength_is),
]


@pytest.fixture(params=FACES, ids=lambda face: face.name)
def face(request):
    return request.param


@pytest.fixture
def method_file(tmp_path, edited):
    path = tmp_path / "m.vmm"
    edited.save(path)
    return path


def crc32c(data):
    crc = 0xFFFFFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ (0x82F63B78 if crc & 1 else 0)
    return crc ^ 0xFFFFFFFF


def with_extra_field(data):
    """The file as a later version might write it: one more field."""
    body = bytearray(data[:-4])
    count = int.from_bytes(body[12:16], "little") + 1
    body[12:16] = count.to_bytes(4, "little")
    name = b"FutureComponent"
    body += len(name).to_bytes(2, "little") + name + (4).to_bytes(4, "little")
    body += (4).to_bytes(4, "little") + (42).to_bytes(4, "little")
    return bytes(body) + crc32c(body).to_bytes(4, "little")


def test_through_a_symbolic_link_the_file_it_names_changes(face, method_file):
    link = method_file.parent / "link.vmm"
    link.symlink_to(method_file.name)
    status, err = face.run(link, 271)
    assert status == 0, err
    assert link.is_symlink()
    assert face.changed(method_file, 271)


def test_another_versions_file_is_refused_unless_forced(face, method_file):
    method_file.write_bytes(with_extra_field(method_file.read_bytes()))
    before = method_file.read_bytes()
    status, err = face.run(method_file, 272)
    assert status == 3
    assert "form this version would not write back" in err
    assert method_file.read_bytes() == before
    status, err = face.run(method_file, 272, force=True)
    assert status == 0, err
    assert b"FutureComponent" not in method_file.read_bytes()
    assert face.changed(method_file, 272)


def test_an_edit_by_another_process_meanwhile_is_never_undone(face, method_file):
    def other_edit():
        subprocess.run([tool(), "set", str(method_file),
                        "VelMarisPumpInitialConditions/RunTime=45"],
                       env=clean_env(), check=True, capture_output=True)

    status, err = face.run(method_file, 273, between=other_edit)
    after = velmaris.Method.load(method_file)
    assert after.initial_conditions.run_time == 45.0
    if face.pauses:
        # It loaded before the other edit: its save would undo it.
        assert status == 3
        assert "changed since it was loaded" in err
        assert not face.changed(method_file, 273)
    else:
        # The lock puts one edit after the other: both arrive.
        assert status == 0, err
        assert face.changed(method_file, 273)


def test_a_read_only_file_is_refused_unless_forced(face, method_file):
    before = method_file.read_bytes()
    method_file.chmod(0o444)
    status, err = face.run(method_file, 274)
    assert status == 3
    assert "read-only" in err
    assert method_file.read_bytes() == before
    status, err = face.run(method_file, 274, force=True)
    assert status == 0, err
    assert face.changed(method_file, 274)
    assert stat.S_IMODE(method_file.stat().st_mode) == 0o444


def test_a_killed_save_leaves_the_old_or_the_new_method(face, method_file):
    old = method_file.read_bytes()
    for round_ in range(12):
        method_file.write_bytes(old)
        process = face.start(method_file, 300 + round_)
        if face.pauses:
            assert process.stdout.readline() == b"loaded\n"
            process.stdin.write(b"\n")
            process.stdin.flush()
        time.sleep(round_ * 0.004)
        process.send_signal(signal.SIGKILL)
        process.communicate(timeout=60)
        # Whole, and one of the two.
        m = velmaris.Method.load(method_file)
        assert method_file.read_bytes() == old or face.changed(method_file, 300 + round_)
        del m
    # The next edit goes through, and takes what the killed ones left.
    status, err = face.run(method_file, 399)
    assert status == 0, err
    assert sorted(os.listdir(method_file.parent)) == ["m.vmm"]


def test_python_load_save_against_the_tool_never_undoes_it(method_file):
    """A lab's script that loads, changes and saves while a colleague's
    tool edit lands between (in every other round before the save starts,
    in the others beside it): either refused, or saved over the file it
    loaded and then changed by the tool, never an undo."""
    lcmethod = tool()
    refused = 0
    for round_ in range(200):
        m = velmaris.Method.load(method_file)
        run_time = float(round_ % 50 + 2)
        other = subprocess.Popen(
            [lcmethod, "set", str(method_file),
             f"VelMarisPumpInitialConditions/RunTime={run_time}"],
            env=clean_env(), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        m.detector.wavelength_1 = 200 + round_
        if round_ % 2 == 0:
            # The colleague's edit is in before the save starts.
            assert other.wait(timeout=60) == 0, other.stderr.read()
        try:
            m.save(method_file)
            saved = True
        except velmaris.ChangedSinceLoad:
            saved = False
            refused += 1
        assert other.wait(timeout=60) == 0, other.stderr.read()
        after = velmaris.Method.load(method_file)
        assert after.initial_conditions.run_time == run_time
        if saved:
            assert after.detector.wavelength_1 == 200 + round_
    # Every save that started after the tool's edit was refused.
    assert refused >= 100
    print(f"{refused} of 200 saves refused as changed since their load")


def test_a_save_under_another_spelling_of_the_name_is_the_same_file(
        method_file, monkeypatch):
    monkeypatch.chdir(method_file.parent)
    m = velmaris.Method.load("m.vmm")
    subprocess.run([tool(), "set", "m.vmm",
                    "VelMarisPumpInitialConditions/RunTime=46"],
                   env=clean_env(), check=True, capture_output=True)
    with pytest.raises(velmaris.ChangedSinceLoad):
        m.save("./m.vmm")
    with pytest.raises(velmaris.ChangedSinceLoad):
        m.save(method_file)
    assert velmaris.Method.load(method_file).initial_conditions.run_time == 46.0
