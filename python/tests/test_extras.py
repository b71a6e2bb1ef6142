"""Validation, pictures and text tables of a method, from Python."""

import pytest

import velmaris


@pytest.fixture
def method():
    m = velmaris.Method()
    m.initial_conditions.run_time = 12.0
    m.gradient.table.add(time=0.0, b=5)
    m.gradient.table.add(time=10.0, b=95, flow=0.5)
    return m


def test_a_plausible_method_has_no_finding(method):
    assert method.lint() == []


def test_findings_name_rule_path_row_and_typed_value(method):
    method.detector.wavelength_1 = 100
    method.gradient.table.add(time=20.0, b=95)
    findings = method.lint()
    by_code = {f.code: f for f in findings}
    wavelength = by_code["D101"]
    assert wavelength.severity == "error"
    assert wavelength.path == "VelMarisUVDetectorMethod/Wavelength 1"
    assert wavelength.row is None
    assert wavelength.value == 100 and type(wavelength.value) is int
    late = by_code["G106"]
    assert late.row == 2
    assert late.value == 20.0 and type(late.value) is float
    assert "stop time" in late.message
    assert "D101" in repr(wavelength)
    assert [f.code for f in method.lint("error")] == ["D101"]
    with pytest.raises(ValueError, match="severity"):
        method.lint("fatal")
    # Validation changes nothing.
    assert velmaris.Method.from_bytes(method.to_bytes()) == method


def test_the_configured_limits_apply(method):
    method.initial_conditions.flow_rate = 5.0
    assert method.lint() == []
    velmaris.use_memory_registry({"Pump Max Flow": "4.0"})
    assert [f.code for f in method.lint()] == ["P102"]


def test_pictures_for_notebooks(method):
    svg = method._repr_svg_()
    assert svg.startswith("<svg") and svg.rstrip().endswith("</svg>")
    assert svg == method.svg() == method.gradient._repr_svg_()
    assert method.gradient.table._repr_svg_() == svg
    assert "<script" not in svg
    html = method._repr_html_()
    assert "<svg" in html and "VelMaris Detector" in html
    assert "My run" in method.svg(title="My run")
    other = method.copy()
    other.detector.wavelength_1 = 280
    page = method.diff_html(other, before="old", after="new")
    assert "280" in page and "old" in page


def polylines(svg):
    """The points of each polyline of a parsed picture, by class."""
    from lxml import etree
    lines = {}
    for line in etree.fromstring(svg.encode()).iter("{*}polyline"):
        points = [tuple(float(v) for v in pair.split(","))
                  for pair in line.get("points").split()]
        lines.setdefault(line.get("class"), []).append(points)
    return lines


def test_pictures_are_xml_and_their_lines_the_methods_numbers(method):
    etree = pytest.importorskip("lxml.etree")
    # Time 0 to 14 (12 and 4 %, to the next tick of 2), shares 0 to 100,
    # flow 0 to 0.6 (the round number above 1.1 times 0.5).
    def x(t):
        return 64 + t * 656 / 14

    def share(s):
        return 296 - s * 252 / 100

    def flow(f):
        return 296 - f * 252 / 0.6

    times = [0, 10, 12]
    expected = {
        "vm-flow": [(x(t), flow(f)) for t, f in zip(times, [0.3, 0.5, 0.5])],
        "vm-line vm-a": [(x(t), share(s)) for t, s in zip(times, [95, 5, 5])],
        "vm-line vm-b": [(x(t), share(s)) for t, s in zip(times, [5, 95, 95])],
        "vm-line vm-c": [(x(t), share(0)) for t in times],
        "vm-line vm-d": [(x(t), share(0)) for t in times],
    }
    lines = polylines(method.svg())
    assert sorted(lines) == sorted(expected)
    for name, points in expected.items():
        assert len(lines[name]) == 1, name
        drawn = [v for point in lines[name][0] for v in point]
        assert drawn == pytest.approx([v for point in points for v in point], abs=0.051), name
    # Labels and title with markup characters stay text.
    other = method.copy()
    other.gradient.table.add(time=5.0, b=50)
    page = method.diff_html(other, before="v1 <a> & b", after="v2 </svg> &amp;")
    tree = etree.fromstring(page.encode())
    text = "".join(tree.itertext())
    assert "v1 <a> & b" in text and "v2 </svg> &amp;" in text
    svg = etree.fromstring(method.svg(title="<b>My</b> & run").encode())
    assert svg.find("{*}title").text == "<b>My</b> & run"


def test_text_tables_round_trip(method):
    table = method.gradient.table
    text = table.to_csv()
    assert text.splitlines()[0] == ("t [min],A [%],B [%],C [%],D [%],"
                                    "flow rate [ml/min]")
    assert table.to_csv(sep="\t").splitlines()[1] == "0\t95\t5\t0\t0\t0.3"
    assert "event A" in table.to_csv(events=True)
    copy = velmaris.GradientTable()
    assert copy.from_csv(text) == []
    assert copy == table
    assert copy.to_csv() == text
    with pytest.raises(ValueError):
        table.to_csv(sep=";")


def test_reading_a_published_table(method):
    table = method.gradient.table
    method.initial_conditions.flow_rate = 0.25
    notes = table.from_csv("Time (min)\t%B\n0\t5.5\n5\t40\n", replace=False)
    assert notes[0] == "line 2, B: 5.5 \u2192 6"
    assert [(r.time, r.b, r.flow) for r in table] == [
        (0.0, 6, 0.25), (5.0, 40, 0.25), (10.0, 95, 0.5)]
    table.from_csv(b"t,A,B,flow\n1,50,50,1.0\n", default_flow=2.0)
    assert [(r.time, r.a, r.flow) for r in table] == [(1.0, 50, 1.0)]


def test_a_refused_table_changes_nothing(method):
    before = method.gradient.table.to_csv()
    with pytest.raises(velmaris.MethodDataError, match="line 3"):
        method.gradient.table.from_csv("time,B\n0,5\n1,abc\n")
    with pytest.raises(velmaris.MethodDataError, match="unknown column"):
        method.gradient.table.from_csv("x,y\n1,2\n")
    assert method.gradient.table.to_csv() == before
