"""Fingerprints and audit trails from Python, against the tool's own."""

import hashlib
import json
import os
import pathlib
import subprocess

import pytest

import velmaris


def body_digest(path):
    data = path.read_bytes()
    return "sha256:" + hashlib.sha256(data[12:-4]).hexdigest()


def test_fingerprint_is_the_digest_of_the_stored_body(tmp_path, edited):
    path = tmp_path / "m.vmm"
    edited.save(path)
    assert velmaris.fingerprint(path) == body_digest(path)
    assert edited.fingerprint == body_digest(path)
    assert velmaris.Method.load(path).fingerprint == body_digest(path)
    with pytest.raises(velmaris.MethodFileError):
        velmaris.fingerprint(tmp_path / "missing.vmm")


def test_fingerprint_of_every_stored_method_file_is_hashlibs(tmp_path):
    """The golden method files, the fuzz corpus's method files that are
    whole (magic, version and checksum right) and a file of every method the
    sample shapes make."""
    root = pathlib.Path(__file__).parents[2]
    golden = sorted((root / "tests" / "data" / "methods").glob("*.vmm"))
    assert len(golden) >= 4
    for path in golden:
        assert velmaris.fingerprint(path) == body_digest(path), path.name
        assert velmaris.Method.load(path).fingerprint == body_digest(path), path.name
    corpus = root / "fuzz" / "corpus" / "method_file"
    whole = 0
    for path in sorted(corpus.iterdir()):
        try:
            printed = velmaris.fingerprint(path)
        except velmaris.MethodFileError:
            continue
        assert printed == body_digest(path), path.name
        whole += 1
    assert whole > 0
    for rows in (0, 1, 10, 1000):
        method = velmaris.Method()
        for i in range(rows):
            method.gradient.table.add(time=i * 0.5, b=i % 100)
        path = tmp_path / f"rows{rows}.vmm"
        method.save(path)
        assert velmaris.fingerprint(path) == body_digest(path) == method.fingerprint


def test_fingerprint_survives_the_tools_round_trips(tmp_path, lcmethod):
    # The columns a gradient table holds: its round trip keeps every value.
    method = velmaris.Method()
    method.initial_conditions.solvent_b = "Acetonitrile \xb5"
    # A run time that runs the whole table, which an import keeps.
    method.initial_conditions.run_time = 15.0
    table = method.gradient.table
    table.add(time=0.0, b=5)
    table.add(time=7.5, b=40, flow=0.5, event_a=1)
    table.add(time=12.25, b=95, event_b=1)
    path = tmp_path / "m.vmm"
    method.save(path)
    shown = lcmethod.run("show", "--json", path).stdout
    (tmp_path / "m.json").write_bytes(shown)
    lcmethod.run("import", tmp_path / "m.json", tmp_path / "again.vmm")
    assert velmaris.fingerprint(tmp_path / "again.vmm") == velmaris.fingerprint(path)

    exported = lcmethod.run("gradient", path, "export", "--events").stdout
    (tmp_path / "table.tsv").write_bytes(exported)
    lcmethod.run("gradient", path, "import", tmp_path / "table.tsv", "--replace")
    assert velmaris.fingerprint(path) == velmaris.fingerprint(tmp_path / "again.vmm")

    line = lcmethod.run("fingerprint", path).stdout.decode()
    assert line == velmaris.fingerprint(path)[7:] + "  " + str(path) + "\n"
    checked = json.loads(lcmethod.run("check", "--json", path).stdout)
    assert checked[0]["fingerprint"] == velmaris.fingerprint(path)


def test_edits_from_python_and_the_tool_extend_one_trail(tmp_path, lcmethod):
    path = tmp_path / "m.vmm"
    lcmethod.run("new", path, "--audit", "--reason", "validated")
    with velmaris.Method.edit(path, reason="longer run") as m:
        m.initial_conditions.run_time = 45.0
    lcmethod.run("set", path, "VelMarisUVDetectorMethod/Wavelength 1=280",
                 "--reason", "detector")
    m = velmaris.Method.load(path)
    m.initial_conditions.flow_rate = 0.5
    m.save(path, reason="flow")

    records = velmaris.history(path)
    assert [r["command"] for r in records] == [
        "new --audit", "Method.edit", "set", "Method.save"]
    assert [r["reason"] for r in records] == ["validated", "longer run",
                                              "detector", "flow"]
    assert records[1]["changes"] == [{
        "path": "VelMarisPumpInitialConditions/RunTime", "old": "1.0",
        "new": "45.0"}]
    assert records[-1]["after"] == velmaris.fingerprint(path)
    verdict = velmaris.verify(path)
    assert verdict and verdict.records == 4 and verdict.reason is None
    head = lcmethod.run("history", path, "--head").stdout.decode().strip()
    assert head == verdict.head == records[-1]["hash"]
    assert velmaris.verify(path, expect_head=head)
    assert not velmaris.verify(path, expect_head="0" * 64)


def test_what_the_trail_refuses(tmp_path, lcmethod):
    path = tmp_path / "m.vmm"
    lcmethod.run("new", path, "--audit")
    registry = tmp_path / "line.reg"
    lcmethod.run("config", "init", registry)
    lcmethod.run("--registry", registry, "config", "set",
                 "Audit Reason Required", "8")
    velmaris.use_registry_file(registry)
    with pytest.raises(velmaris.AuditRefused) as refused:
        with velmaris.Method.edit(path, reason="short") as m:
            m.initial_conditions.run_time = 2.0
    assert refused.value.status == 2
    result = lcmethod.run("--registry", registry, "set", path,
                          "VelMarisPumpInitialConditions/RunTime=2", check=False)
    assert result.returncode == 2
    assert len(velmaris.history(path)) == 1

    # Changed outside the trail: refused, then forced with a reason.
    velmaris.use_embedded_default()
    plain = velmaris.Method.load(path)
    plain.initial_conditions.run_time = 3.0
    (tmp_path / "copy.vmm").write_bytes(plain.to_bytes())
    path.write_bytes((tmp_path / "copy.vmm").read_bytes())
    verdict = velmaris.verify(path)
    assert not verdict
    assert "changed outside its audit trail" in verdict.reason
    with pytest.raises(velmaris.AuditRefused) as refused:
        with velmaris.Method.edit(path, reason="anything") as m:
            pass
    assert refused.value.status == 3
    with velmaris.Method.edit(path, force=True, reason="checked the copy") as m:
        m.initial_conditions.run_time = 4.0
    assert velmaris.verify(path)
    assert velmaris.history(path)[-1]["event"] == "outside"


def test_diff_html_is_the_tools_page_with_rows_matched_by_time(tmp_path, lcmethod):
    a = velmaris.Method()
    a.initial_conditions.run_time = 12.0
    a.gradient.table.add(time=0.0, b=5)
    a.gradient.table.add(time=10.0, b=95)
    b = a.copy()
    b.gradient.table.add(time=7.5, b=40)
    a.save(tmp_path / "a.vmm")
    b.save(tmp_path / "b.vmm")
    page = a.diff_html(b, before="a.vmm", after="b.vmm")
    assert "row added at 7.5 min" in page
    assert 'class="row-added"' in page or "row-added" in page
    # The tool names the versions by the paths it is given: the same names.
    env = dict(os.environ)
    env.pop("VELMARIS_REGISTRY", None)
    env.pop("LD_PRELOAD", None)
    result = subprocess.run([lcmethod.path, "diff", "--html", "a.vmm", "b.vmm",
                             "-o", "tool.html"], cwd=tmp_path, env=env,
                            capture_output=True, timeout=120)
    assert result.returncode == 1, result.stderr
    assert page == (tmp_path / "tool.html").read_text(encoding="utf-8")
