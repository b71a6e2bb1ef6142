"""Which configuration the library reads, chosen from Python."""

import pytest

import velmaris

PUMP_MAKE = "Inlets\\InletKernel\\Instruments\\PUMP\\Make"


def test_the_embedded_default_describes_the_whole_line():
    config = velmaris.configuration()
    assert config["source"] == "embedded default"
    assert config["path"] is None
    values = config["values"]
    assert values[PUMP_MAKE] == "VelMaris"
    assert values["Inlets\\InletKernel\\VelMarisControl\\Configuration"
                  "\\Gradient"] == 4
    report = velmaris.Method().report()
    for heading in ("VelMaris HPLC Pump Initial Conditions",
                    "Tavik Autosampler Initial Conditions",
                    "VelMaris Detector"):
        assert heading in report


def test_a_memory_registry_over_the_default_or_alone():
    velmaris.use_memory_registry({"Gradient": 2, "Column\\CRP": 1.25})
    config = velmaris.configuration()
    assert config["source"] == "memory"
    key = "Inlets\\InletKernel\\VelMarisControl\\Configuration"
    assert config["values"][key + "\\Gradient"] == 2
    assert config["values"][key + "\\Column\\CRP"] == "1.25"
    m = velmaris.Method()
    report = m.report()
    assert "C%" not in report.split("Timetable")[0]
    assert "1.250" in report
    velmaris.use_memory_registry({PUMP_MAKE: "VelMaris"}, defaults=False)
    assert velmaris.Method().export("AUTOSAMPLER") == b""
    assert velmaris.Method().export("PUMP") != b""
    velmaris.use_memory_registry(defaults=False)
    assert velmaris.Method().report() == ""
    with pytest.raises(ValueError):
        velmaris.use_memory_registry({"Gradient": 2**40})


def test_a_registry_file(tmp_path):
    path = tmp_path / "line.reg"
    path.write_text(
        "REGEDIT4\n\n"
        "[HKEY_LOCAL_MACHINE\\Inlets\\InletKernel\\Instruments\\PUMP]\n"
        "\"Make\"=\"VelMaris\"\n\n"
        "[HKEY_LOCAL_MACHINE\\Inlets\\InletKernel\\VelMarisControl"
        "\\Configuration]\n"
        "\"Sampler Type\"=\"TAVIK Well Plate\"\n")
    velmaris.use_registry_file(path)
    config = velmaris.configuration()
    assert config["source"] == "file" and config["path"] == str(path)
    assert velmaris.Method().sampler_config.first_transport_vial == "1"
    # No gradient type stored: the first print that needs it writes 4.
    velmaris.Method().export("PUMP")
    assert '"Gradient"=dword:00000004' in path.read_text()


def test_a_missing_or_malformed_registry_file_changes_nothing(tmp_path):
    with pytest.raises(FileNotFoundError):
        velmaris.use_registry_file(tmp_path / "missing.reg")
    bad = tmp_path / "bad.reg"
    bad.write_text("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\X]\nnot a value\n")
    with pytest.raises(ValueError, match="line"):
        velmaris.use_registry_file(bad)
    assert velmaris.configuration()["source"] == "embedded default"
