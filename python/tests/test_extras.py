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
    assert copy.from_csv(text, keep_run_time=True) == []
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


PUBLISHED = "t [min]\tA [%]\tB [%]\tC [%]\tD [%]\tflow rate [ml/min]\n"


# The shapes of published tables, as the tool's own test imports them:
# the rows stored afterwards, or the error a refused table raises.
@pytest.mark.parametrize("text, options, rows, error", [
    (PUBLISHED + "0\t95\t5\t0\t0\t0.3\n8.2\t0\t100\t0\t0\t0.3\n"
     "8.2\t95\t5\t0\t0\t0.3\n", {},
     [(0.0, 95, 5, 0.3), (8.2, 0, 100, 0.3), (8.2, 95, 5, 0.3)], None),
    (PUBLISHED + "0\t95\t5\t0\t0\t0.3\n8.2\t0\t100\t0\t0\t0.3\n"
     "8.2\t50\t50\t0\t0\t0.3\n8.2\t95\t5\t0\t0\t0.3\n", {}, None,
     "lines 3, 4 and 5 are all at time 8.2"),
    (PUBLISHED + "0\t95\t5\t0\t0\t0.3\n8.2\t0\t100\t0\t0\t0.3\n"
     "9\t0\t100\t0\t0\t0.3\n8.2\t95\t5\t0\t0\t0.3\n", {}, None,
     "time 8.2 repeats line 3"),
    (PUBLISHED, {}, None, "holds no rows"),
    (PUBLISHED, {"replace": False}, None, "holds no rows"),
    ("Time (s),%B\n0,5\n90,95\n", {}, [(0.0, 95, 5, 0.25), (1.5, 5, 95, 0.25)], None),
    (PUBLISHED + "0\t95\t5\t0\t0\t\n10\t5\t95\t0\t0\t\n", {},
     [(0.0, 95, 5, 0.25), (10.0, 5, 95, 0.25)], None),
    (PUBLISHED + "0\t95\t5\t0\t0\tNA\n10\t5\t95\t0\t0\tn/a\n", {},
     [(0.0, 95, 5, 0.25), (10.0, 5, 95, 0.25)], None),
    (PUBLISHED + "0\t95\t5\t0\t0\t0.4\n10\t5\t95\t0\t0\tNA\n", {}, None,
     'empty cell \\("NA"\\)'),
    (PUBLISHED + "0\t95\t5\t0\t0\t0.4\n10\t5\t95\t0\t0\tNA\n", {"fill_empty": True},
     [(0.0, 95, 5, 0.4), (10.0, 5, 95, 0.4)], None),
    (PUBLISHED + "2\t95\t5\t0\t0\t0.3\n28\t5\t95\t0\t0\t0.3\n", {},
     [(2.0, 95, 5, 0.3), (28.0, 5, 95, 0.3)], None),
])
def test_published_shapes_import_as_the_tool_imports_them(text, options, rows, error):
    method = velmaris.Method()
    method.initial_conditions.flow_rate = 0.25
    method.gradient.table.add(time=0.5, b=50)
    before = method.gradient.table.to_csv()
    if error is not None:
        with pytest.raises(velmaris.MethodDataError, match=error):
            method.gradient.table.from_csv(text, **options)
        assert method.gradient.table.to_csv() == before
        assert method.initial_conditions.run_time == 1.0
        return
    method.gradient.table.from_csv(text, **options)
    table = method.gradient.table
    assert [(r.time, r.a, r.b, r.flow) for r in table] == [
        pytest.approx(row) for row in rows]
    # The run time runs the rows; the export reads back to the same bytes.
    assert method.initial_conditions.run_time == pytest.approx(rows[-1][0])
    exported = table.to_csv(sep="\t")
    assert table.from_csv(exported, strict=True) == [
        line for line in table.from_csv(exported) if "a step" in line]
    assert table.to_csv(sep="\t") == exported


def test_a_table_from_csv_would_refuse_is_not_written(method):
    table = method.gradient.table
    table.clear()
    table.add(time=0.0)
    table.add(time=1.0)
    table.resize(3)  # a row at 0 again, behind the row at 1
    with pytest.raises(velmaris.MethodDataError,
                       match="row 2: line 4, column 1 .*time 0 repeats line 2"):
        table.to_csv()
    assert len(table.to_csv(force=True).splitlines()) == 4


def test_run_time_and_initial_conditions_from_a_table(method):
    method.gradient.table.clear()
    method.initial_conditions.run_time = 1.0
    notes = method.gradient.table.from_csv(
        PUBLISHED + "0\t90\t10\t0\t0\t0.45\n28\t5\t95\t0\t0\t0.45\n",
        initial_from_first_row=True)
    assert "RunTime 1.0 \u2192 28.0" in notes
    assert method.initial_conditions.run_time == 28.0
    assert method.initial_conditions.pump_a_comp == 90
    assert method.initial_conditions.pump_b_comp == 10
    assert method.initial_conditions.flow_rate == pytest.approx(0.45)
    method.initial_conditions.run_time = 5.0
    method.gradient.table.from_csv(PUBLISHED + "0\t90\t10\t0\t0\t0.45\n28\t5\t95\t0\t0\t0.45\n",
                                   keep_run_time=True)
    assert method.initial_conditions.run_time == 5.0
    with pytest.raises(velmaris.MethodDataError, match="strict: 2 values"):
        method.gradient.table.from_csv("t,A,B\n0,99.5,0.5\n", strict=True)


def test_a_refused_table_changes_nothing(method):
    before = method.gradient.table.to_csv()
    with pytest.raises(velmaris.MethodDataError, match="line 3"):
        method.gradient.table.from_csv("time,B\n0,5\n1,abc\n")
    with pytest.raises(velmaris.MethodDataError, match="unknown column"):
        method.gradient.table.from_csv("x,y\n1,2\n")
    assert method.gradient.table.to_csv() == before
