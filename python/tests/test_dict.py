"""A method as a dict, in the structure of `lcmethod show --json`."""

import json
import math

import pytest

import velmaris

ROWS = "VelMarisPumpGradient"


def test_the_dict_holds_every_stored_value_under_its_stored_name(edited):
    d = edited.to_dict()
    assert list(d) == ["VelMarisPumpInitialConditions", "VelMarisPumpGradient",
                       "VelMarisPumpInitialEvents", "TavikSamplerInitialCons",
                       "VelMarisUVDetectorMethod", "TavikSamplerMethodConfig"]
    assert d["VelMarisPumpInitialConditions"]["FlowRate"] == 1.25
    assert d["VelMarisPumpInitialConditions"]["SolventB"] == "Acetonitrile \xb5"
    detector = d["VelMarisUVDetectorMethod"]
    assert detector["Wavelength 1"] == 280
    assert detector["Wavelength 2 "] == 254 and detector["Wavelength 2"] == 1
    rows = d[ROWS]["Gradient Table"]["Gradient Array"]
    assert len(rows) == 3
    assert rows[1]["Gradient Time"] == 10.0
    assert rows[1]["Gradient\tB"] == 95
    assert rows[0]["Gradient Flow"] == 0.3  # the shortest decimal
    assert rows[2]["Gradient  Loading Flow"] == 0.25
    assert velmaris.Method.from_dict(d) == edited


def test_non_finite_floats_are_the_tools_texts():
    m = velmaris.Method()
    m.detector.signal_range = float("nan")
    m.detector.time_constant = float("-inf")
    d = m.to_dict()["VelMarisUVDetectorMethod"]
    assert d["Signal Range"] == "NaN" and d["Time Constant"] == "-Infinity"
    back = velmaris.Method.from_dict(m.to_dict())
    assert math.isnan(back.detector.signal_range)
    assert back.to_bytes() == m.to_bytes()


def test_left_out_fields_keep_their_defaults():
    m = velmaris.Method.from_dict({"VelMarisUVDetectorMethod":
                                   {"Wavelength 1": 300}})
    expected = velmaris.Method()
    expected.detector.wavelength_1 = 300
    assert m == expected
    assert velmaris.Method.from_dict({}) == velmaris.Method()


@pytest.mark.parametrize("change, field, words", [
    (lambda d: d.update(Extra={}), "Extra", "no stored value"),
    (lambda d: d["VelMarisUVDetectorMethod"].update({"Wavelength 3": 1}),
     "VelMarisUVDetectorMethod/Wavelength 3", "no stored value"),
    (lambda d: d["VelMarisUVDetectorMethod"].update({"Wavelength 1": 2.5}),
     "VelMarisUVDetectorMethod/Wavelength 1", "takes an int"),
    (lambda d: d["VelMarisUVDetectorMethod"].update({"Wavelength 1": 2**31}),
     "VelMarisUVDetectorMethod/Wavelength 1", "32-bit"),
    (lambda d: d["VelMarisPumpInitialConditions"].update(SolventA=5),
     "VelMarisPumpInitialConditions/SolventA", "str or bytes"),
    (lambda d: d["VelMarisPumpInitialConditions"].update(SolventA="\u03bb"),
     "VelMarisPumpInitialConditions/SolventA", "U+03BB"),
    (lambda d: d.update(VelMarisUVDetectorMethod=[]),
     "VelMarisUVDetectorMethod", "a dict is expected"),
    (lambda d: d[ROWS]["Gradient Table"].update({"Gradient Array": {}}),
     "VelMarisPumpGradient/Gradient Table/Gradient Array", "a list"),
    (lambda d: d[ROWS]["Gradient Table"]["Gradient Array"][1].update(
        {"Gradient\tZ": 1}),
     "VelMarisPumpGradient/Gradient Table/Gradient Array/1/Gradient\\tZ",
     "no stored value"),
])
def test_a_dict_that_is_no_method_is_refused_naming_the_path(edited, change,
                                                             field, words):
    d = edited.to_dict()
    change(d)
    with pytest.raises(velmaris.MethodDataError) as caught:
        velmaris.Method.from_dict(d)
    assert caught.value.field == field
    assert words in str(caught.value)
    with pytest.raises(TypeError):
        velmaris.Method.from_dict([])


def test_stored_values_list_path_kind_unit_and_value(edited):
    values = edited.stored_values()
    assert values[0] == ("VelMarisPumpInitialConditions/FlowRate", "float",
                         "ml/min", 1.25)
    by_path = {v[0]: v for v in values}
    assert by_path["TavikSamplerInitialCons/InjectionVolume"][2] == "\xb5l"
    row = "VelMarisPumpGradient/Gradient Table/Gradient Array/1/"
    assert by_path[row + "Gradient\\tB"] == (row + "Gradient\\tB", "int", "%",
                                              95)


def test_show_json_is_the_dict_and_import_gives_the_same_file(tmp_path,
                                                               lcmethod,
                                                               edited):
    path = tmp_path / "edited.vmm"
    edited.save(path)
    shown = json.loads(lcmethod.run("show", path, "--json").stdout)
    assert shown == edited.to_dict()
    assert velmaris.Method.from_dict(shown) == edited
    source = tmp_path / "edited.json"
    source.write_text(json.dumps(edited.to_dict()), encoding="utf-8")
    imported = tmp_path / "imported.vmm"
    lcmethod.run("import", source, imported)
    assert imported.read_bytes() == path.read_bytes()
