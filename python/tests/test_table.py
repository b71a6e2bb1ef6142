"""The gradient timetable as a Python sequence, on the library's own
operations: sort-and-replace, deletes, search, order kept on load."""

import sys

import pytest

import velmaris


def times(table):
    return [row.time for row in table]


@pytest.fixture
def table():
    return velmaris.Method().gradient.table


def test_add_sorts_and_replaces_a_row_of_equal_time(table):
    assert [table.add(time=t) for t in (5.0, 1.0, 3.0)] == [0, 0, 1]
    assert times(table) == [1.0, 3.0, 5.0]
    assert table.add(time=3.0, b=40, flow=0.5) == 1
    assert len(table) == 3
    row = table[1]
    assert (row.a, row.b, row.flow) == (60, 40, 0.5)
    # A time that could never be found again is refused, as the tool does.
    for time in (float("nan"), float("inf"), -float("inf")):
        with pytest.raises(ValueError, match="finite number"):
            table.add(time=time)
    assert len(table) == 3


def test_a_row_takes_the_remainder_of_a_unless_given():
    assert velmaris.GradientEntry().a == 100
    assert velmaris.GradientEntry(b=20, c=10, d=5).a == 65
    assert velmaris.GradientEntry(a=50, b=20).a == 50
    with pytest.raises(TypeError, match="no member 'percent_b'"):
        velmaris.GradientEntry(percent_b=20)


def test_rows_are_copies_and_reach_the_table_through_add(table):
    table.add(time=1.0, b=10)
    row = table[0]
    row.b = 90
    assert table[0].b == 10
    assert table.add(row) == 0
    assert table[0].b == 90
    with pytest.raises(TypeError):
        table.add(row, time=2.0)
    with pytest.raises(TypeError):
        table.add("row")


def test_indexing_iteration_and_deletion(table):
    for t in (0.0, 2.0, 4.0, 6.0):
        table.add(time=t, b=int(t))
    assert table[-1].time == 6.0
    assert [row.b for row in table[1:3]] == [2, 4]
    assert [row.time for row in table[::-2]] == [6.0, 2.0]
    with pytest.raises(IndexError):
        table[4]
    with pytest.raises(IndexError):
        table[-5]
    del table[1]
    assert times(table) == [0.0, 4.0, 6.0]
    del table[-1]
    assert times(table) == [0.0, 4.0]
    with pytest.raises(IndexError):
        del table[2]
    assert table.find(4.0) == 1 and table.find(5.0) == -1
    assert table.delete(4.0) is True and table.delete(4.0) is False
    assert times(table) == [0.0]
    table.clear()
    assert len(table) == 0 and list(table) == []


def test_time_arguments_are_32_bit_floats(table):
    table.add(time=0.1)
    assert table.find(0.1) == 0
    assert table.find(0.1 + 1e-12) == 0  # the same 32-bit float
    with pytest.raises(TypeError):
        table.find("0.1")


def test_resize_and_sort_keep_the_library_order_rules(table):
    table.add(time=2.0, flow=1.0)
    table.add(time=1.0)
    table.resize(4)
    assert times(table) == [1.0, 2.0, 0.0, 0.0]
    # A loaded table keeps the stored order.
    m = velmaris.Method()
    m.gradient.table = table
    loaded = velmaris.Method.from_bytes(m.to_bytes())
    assert times(loaded.gradient.table) == [1.0, 2.0, 0.0, 0.0]
    loaded.gradient.table.sort()
    assert times(loaded.gradient.table) == [0.0, 0.0, 1.0, 2.0]
    table.resize(1)
    assert times(table) == [1.0]
    with pytest.raises(ValueError):
        table.resize(-1)


def test_equal_times_sort_stably(table):
    table.resize(3)
    first = velmaris.GradientEntry(time=2.0, flow=1.0)
    # Built row by row through the library's add, equal times replace;
    # assigning a list adds them the same way.
    m = velmaris.Method()
    m.gradient.table = [first, velmaris.GradientEntry(time=1.0),
                        velmaris.GradientEntry(time=2.0, flow=2.0)]
    assert [(r.time, r.flow) for r in m.gradient.table] == [(1.0, 0.3),
                                                            (2.0, 2.0)]


def test_assigning_a_table_copies_it_in_its_order(table):
    table.add(time=3.0)
    m = velmaris.Method()
    m.gradient.table = table
    table.add(time=4.0)
    assert times(m.gradient.table) == [3.0]
    assert m.gradient.table != table
    assert m.gradient == velmaris.Method.from_bytes(m.to_bytes()).gradient


def test_to_numpy_is_a_structured_copy(table):
    numpy = pytest.importorskip("numpy")
    table.add(time=0.0, b=5)
    table.add(time=10.0, b=95, flow=0.5, event_b=1, event_8=8)
    rows = table.to_numpy()
    assert rows.dtype.names == ("time", "a", "b", "c", "d", "flow",
                                "loading_flow", "event_a", "event_b",
                                "event_3", "event_6", "event_7", "event_8")
    assert rows.dtype["time"] == numpy.float32
    assert rows.dtype["b"] == numpy.int32
    assert rows["time"].tolist() == [0.0, 10.0]
    assert rows["a"].tolist() == [95, 5]
    assert rows["flow"][1] == numpy.float32(0.5)
    assert rows["loading_flow"][0] == numpy.float32(0.3)
    assert rows["event_b"].tolist() == [0, 1]
    assert rows["event_8"].tolist() == [0, 8]
    rows["b"][0] = 50
    assert table[0].b == 5
    assert len(velmaris.GradientTable().to_numpy()) == 0


def test_to_numpy_without_numpy_says_what_to_install(table, monkeypatch):
    # A None in sys.modules makes `import numpy` fail as if it were absent.
    monkeypatch.setitem(sys.modules, "numpy", None)
    table.add(time=0.0, b=5)
    with pytest.raises(ImportError) as caught:
        table.to_numpy()
    assert "needs numpy" in str(caught.value)
    assert "pip install numpy" in str(caught.value)
    assert "python3-numpy" in str(caught.value)
    assert isinstance(caught.value.__cause__, ImportError)
    assert len(table) == 1


def test_a_large_table_is_edited_without_a_copy_per_row():
    m = velmaris.Method()
    table = m.gradient.table
    for i in range(50000):
        table.add(time=float(50000 - i))
    assert len(table) == 50000
    assert table[0].time == 1.0
    assert velmaris.Method.from_bytes(m.to_bytes()) == m


def test_repr(table):
    assert repr(table) == "<GradientTable: 0 rows>"
    table.add(time=1.5)
    table.add(time=9.0)
    assert repr(table) == "<GradientTable: 2 rows, 1.5 to 9.0 min>"
    assert repr(velmaris.GradientEntry(time=1.0, b=5)).startswith(
        "GradientEntry(time=1.0, a=95, b=5, c=0, d=0, flow=0.3")


def test_code_that_a_collection_runs_mid_operation_may_change_the_method():
    import gc
    m = velmaris.Method()
    for i in range(50):
        m.gradient.table.add(time=float(i))

    class Meddler:
        """Freed by the cyclic collector, which runs while the module makes
        Python objects; its finalizer replaces and prints the timetable."""

        def __init__(self):
            self.me = self

        def __del__(self):
            m.gradient.table = [velmaris.GradientEntry(time=float(len(rows)))]
            m.report()
            m.gradient.table.add(time=99.0)

    rows = []
    old = gc.get_threshold()
    gc.set_threshold(1, 1, 1)
    try:
        for _ in range(30):
            Meddler()
            rows.extend(m.gradient.table[:])
            Meddler()
            rows.extend(m.gradient.table)
            Meddler()
            repr(m), repr(m.gradient.table), m.to_bytes()
    finally:
        gc.set_threshold(*old)
    assert velmaris.Method.from_bytes(m.to_bytes()) == m
