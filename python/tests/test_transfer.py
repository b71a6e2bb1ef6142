"""Method transfer and run arithmetic from Python, as the tool gives them."""

import doctest
import math

import pytest

import velmaris


@pytest.fixture
def method():
    m = velmaris.Method()
    m.initial_conditions.flow_rate = 1.0
    m.initial_conditions.run_time = 20.0
    m.sampler.injection_volume = 10.0
    m.gradient.table.add(time=0.0, b=5, flow=1.0)
    m.gradient.table.add(time=15.0, b=95, flow=1.0)
    return m


def test_the_docstring_examples_run():
    for function in (velmaris.transfer, velmaris.Method.summary):
        finder = doctest.DocTestFinder()
        runner = doctest.DocTestRunner()
        for test in finder.find(function, globs={"velmaris": velmaris}):
            runner.run(test)
        assert runner.failures == 0


def test_transfer_gives_a_new_method_and_its_report(method):
    before = method.to_bytes()
    new, report = velmaris.transfer(method, from_="150x4.6/5", to="100x2.1/3.5")
    assert method.to_bytes() == before
    assert report.allowed and report.gradient
    assert report.factors["flow"] == pytest.approx(0.29773, rel=1e-3)
    assert report.factors["time"] == pytest.approx(0.46667, rel=1e-3)
    assert report.factors["injection volume"] == pytest.approx(0.13894, rel=1e-3)
    assert new.gradient.table[1].time == pytest.approx(15.0 * 0.46667, rel=1e-3)
    assert new.sampler.injection_volume == pytest.approx(1.3894, rel=1e-3)
    assert new.gradient.table[1].b == 95
    length = next(c for c in report.checks if c["name"] == "L/dp")
    assert length["change"] == pytest.approx(-0.0476, rel=1e-2)
    assert length["verdict"] == "allowed"
    assert "verdict: within the allowed adjustments" in str(report)


def test_a_flow_by_hand_is_outside_for_a_gradient(method):
    method.gradient.table.delete(15.0)
    method.gradient.table.add(time=10.0, b=95, flow=1.0)
    new, report = velmaris.transfer(method, from_="250x4.6/5", to="50x2.1/5", flow=0.2)
    assert new.gradient.table[1].time == pytest.approx(2.084, rel=1e-3)
    assert not report.allowed
    flow = next(c for c in report.checks if c["name"] == "flow")
    assert flow["verdict"] == "outside"


@pytest.mark.parametrize("arguments, message", [
    (dict(from_="150x4.6", to="100x2.1/3.5"), "from_: \"150x4.6\" is not a column"),
    (dict(from_="150x4.6/5", to="100x2.1/3.5", dwell_from=1.0), "dwell_from without dwell_to"),
    (dict(from_="150x4.6/5", to="100x2.1/3.5", flow=0.0), "flow: 0 is not a flow"),
])
def test_bad_arguments_are_value_errors(method, arguments, message):
    with pytest.raises(ValueError, match=message):
        velmaris.transfer(method, **arguments)


def test_summary_integrates_the_course(method):
    s = method.summary(injections=100, column="150x4.6/5", dwell=1.0)
    assert s.run_time == 20.0
    assert s.volume["A"] + s.volume["B"] == pytest.approx(s.total_volume, rel=1e-9)
    assert s.volume["B"] == pytest.approx(12.25, rel=1e-12)
    assert s.volume_all_injections["B"] == pytest.approx(1225.0, rel=1e-12)
    assert s.segments[0]["slope"]["B"] == pytest.approx(6.0)
    void = 0.68 * math.pi * 2.3 ** 2 * 150.0 / 1000.0
    assert s.void_volume == pytest.approx(void, rel=1e-12)
    assert s.equilibration_time == pytest.approx(10 * void + 1.0, rel=1e-12)
    assert "  B 12.2500  1225.000" in str(s)
    assert method.summary().void_volume is None
    with pytest.raises(ValueError, match="injections: 0"):
        method.summary(injections=0)
