"""Python and the lcmethod tool on the same files: each reads what the
other writes, equal and byte for byte."""

import velmaris


def test_a_file_saved_from_python_passes_check(tmp_path, lcmethod, edited):
    path = tmp_path / "py.vmm"
    edited.save(path)
    result = lcmethod.run("check", path)
    assert result.stdout.decode().strip().endswith("ok")


def test_a_file_made_by_the_tool_loads_equal_and_saves_identical(tmp_path,
                                                                 lcmethod):
    path = tmp_path / "tool.vmm"
    lcmethod.run("new", path)
    lcmethod.run("set", path, "VelMarisUVDetectorMethod/Wavelength 1=280",
                 "VelMarisPumpInitialConditions/SolventB=Acetonitrile")
    lcmethod.run("gradient", path, "add", "time=10", "B=95", "flow=0.5")
    lcmethod.run("gradient", path, "add", "time=0", "B=5")
    loaded = velmaris.Method.load(path)
    expected = velmaris.Method()
    expected.detector.wavelength_1 = 280
    expected.initial_conditions.solvent_b = "Acetonitrile"
    expected.gradient.table.add(time=10, b=95, flow=0.5)
    expected.gradient.table.add(time=0, b=5)
    assert loaded == expected
    assert expected.to_bytes() == path.read_bytes()
    again = tmp_path / "again.vmm"
    loaded.save(again)
    assert again.read_bytes() == path.read_bytes()


def test_report_and_export_are_the_tools(tmp_path, lcmethod, edited):
    path = tmp_path / "edited.vmm"
    edited.save(path)
    assert lcmethod.run("report", path).stdout.decode() == edited.report()
    assert lcmethod.run("report", path, "--raw").stdout == edited.report(
        raw=True)
    for section in ("ALL", "PUMP", "AUTOSAMPLER", "UVDETECTOR"):
        out = tmp_path / f"{section}.txt"
        lcmethod.run("export", path, "--section", section, "-o", out)
        assert out.read_bytes() == edited.export(section)
