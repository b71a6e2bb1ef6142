"""Components as Python objects: every member typed, the int, float and
text boundaries, and views that change their method and never dangle."""

import copy
import gc
import math
import struct

import pytest

import velmaris

# (component attribute, class, {property: default}) for every member, in
# stored order.
COMPONENTS = [
    ("initial_conditions", velmaris.InitialConditions, {
        "flow_rate": 0.3, "run_time": 1.0, "pump_a_comp": 100,
        "pump_b_comp": 0, "pump_c_comp": 0, "pump_d_comp": 0,
        "solvent_a": "Solvent A", "solvent_b": "Solvent B",
        "solvent_c": "Solvent C", "solvent_d": "Solvent D",
        "pump_b_status": 0, "pump_c_status": 0, "pump_d_status": 0,
        "high_pressure": 4000, "low_pressure": 0, "hold_gradient_active": 0,
        "flow_reduce_percent": 100, "flow_reduce": 0}),
    ("initial_events", velmaris.InitialEvents, {
        "events_enabled": 0, "init_switch_1": 1, "init_switch_2": 1,
        "init_switch_3": 1, "init_switch_6": 1, "init_switch_7": 1,
        "init_switch_8": 1}),
    ("sampler", velmaris.SamplerInitialConditions, {
        "vial_reference": "A,1", "sampling_syringe_speed": "Normal",
        "injection_volume": 1.0, "flush_volume": 5, "needle_height": 2,
        "syringe_volume": 0, "rinsing_syringe_speed": 35,
        "injection_method": "Partial Loop", "tubing_volume": 2.4,
        "loop_volume": 5}),
    ("detector", velmaris.UVDetector, {
        "wavelength_1": 254, "signal_range": 1.0, "wavelength_2": 254,
        "max_output_voltage": 10.0, "time_constant": 1.0, "dual_ratio": 1}),
    ("sampler_config", velmaris.SamplerMethodConfig, {
        "ld_factor": 0.7, "first_transport_vial": "A,1",
        "last_transport_vial": "A,2", "tray_cooling_temperature": 4,
        "well_process_order": 0, "tray_cooling": 0,
        "ld_injection_control": 0, "wash_method": 0, "wash_volume": 50}),
]

MEMBERS = [(attr, name, default)
           for attr, _, members in COMPONENTS
           for name, default in members.items()]


PYTHON_TYPES = {"int": int, "float": float, "text": str}


def components_by_stored_name(m):
    """Every component Python reaches from `m`, by its stored name."""
    found = {}
    for name, attr in vars(velmaris.Method).items():
        if isinstance(attr, property):
            value = getattr(m, name)
            stored = getattr(type(value), "_stored_name", None)
            if stored is not None:
                found[stored] = value
    return found


def reach(m, path):
    """The object and property through which Python reaches the stored
    value at `path` (as stored_values() writes it)."""
    assert "\\/" not in path
    top, *rest = path.split("/")
    holder = components_by_stored_name(m)[top]
    if isinstance(holder, velmaris.Gradient):
        assert rest[:2] == ["Gradient Table", "Gradient Array"], path
        holder = holder.table[int(rest[2])]
        rest = rest[3:]
    (field,) = rest
    cls = type(holder)
    assert field in cls._stored_names, path
    return holder, cls._fields[cls._stored_names.index(field)]


def distinct(kind, n):
    return {int: 1000 + n, float: n + 0.5, str: f"value {n}"}[kind]


def test_every_stored_value_the_walk_visits_is_reachable_from_python():
    m = velmaris.Method()
    # A distinct value in every property, so that a property bound to
    # another stored field than its own shows.
    n = 0
    properties = 0
    for attr, cls, members in COMPONENTS:
        for name, default in members.items():
            setattr(getattr(m, attr), name, distinct(type(default), n))
            n += 1
            properties += 1
    row_fields = velmaris.GradientEntry._fields
    defaults = velmaris.GradientEntry()
    for _ in range(3):
        m.gradient.table.add(velmaris.GradientEntry(**{
            name: distinct(type(getattr(defaults, name)), n + k)
            for k, name in enumerate(row_fields)}))
        n += len(row_fields)
        properties += len(row_fields)

    seen = set()
    values = m.stored_values()
    for path, kind, unit, value in values:
        holder, name = reach(m, path)
        got = getattr(holder, name)
        assert got == value and type(got) is PYTHON_TYPES[kind], path
        seen.add((type(holder).__name__, name))
    # Every property set above came back at one stored path of its own.
    assert len({value for _, _, _, value in values}) == len(values)
    assert len(values) == properties
    # and every property of every component class is one the walk visits.
    assert seen == {(cls.__name__, name)
                    for _, cls, _ in COMPONENTS for name in cls._fields} | {
        ("GradientEntry", name) for name in row_fields}


@pytest.mark.parametrize("cls", [c[1] for c in COMPONENTS] +
                         [velmaris.GradientEntry],
                         ids=lambda c: c.__name__)
def test_properties_follow_the_stored_order_and_are_documented_by_it(cls):
    assert len(cls._fields) == len(cls._stored_names)
    for name, stored in zip(cls._fields, cls._stored_names):
        doc = getattr(cls, name).__doc__
        assert f"stored as '{stored}'" in doc, name


def as_float32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


@pytest.mark.parametrize("attr, cls, members", COMPONENTS,
                         ids=[c[0] for c in COMPONENTS])
def test_every_member_has_its_default_and_a_typed_property(attr, cls,
                                                           members):
    component = getattr(velmaris.Method(), attr)
    assert isinstance(component, cls)
    assert cls._fields == tuple(members)
    for name, default in members.items():
        value = getattr(component, name)
        assert value == default and type(value) is type(default), name
    assert component == cls()
    assert repr(component).startswith(cls.__name__ + "(")


@pytest.mark.parametrize("attr, name, default", MEMBERS,
                         ids=[f"{m[0]}.{m[1]}" for m in MEMBERS])
def test_a_change_through_the_view_changes_the_method_and_its_file(
        attr, name, default):
    m = velmaris.Method()
    new = {int: 77, float: 2.5, str: "changed \xe9"}[type(default)]
    setattr(getattr(m, attr), name, new)
    assert getattr(getattr(m, attr), name) == new
    assert m != velmaris.Method()
    loaded = velmaris.Method.from_bytes(m.to_bytes())
    assert getattr(getattr(loaded, attr), name) == new


INTS = [("detector", "wavelength_1"), ("sampler_config", "wash_volume")]


@pytest.mark.parametrize("value", [2**31 - 1, -2**31, 0, True])
def test_ints_take_the_whole_32_bit_range(value):
    m = velmaris.Method()
    m.detector.wavelength_1 = value
    assert m.detector.wavelength_1 == int(value)


class FloatWithIndex(float):
    """A float that also offers __index__: still a float, never an int."""

    def __index__(self):
        return int(self)


@pytest.mark.parametrize("value, error", [
    (2**31, OverflowError), (-2**31 - 1, OverflowError),
    (2**100, OverflowError), (254.0, TypeError), (254.5, TypeError),
    ("254", TypeError), (None, TypeError), (FloatWithIndex(254.0), TypeError),
])
def test_ints_refuse_floats_and_values_outside_32_bits(value, error):
    m = velmaris.Method()
    with pytest.raises(error, match="wavelength_1"):
        m.detector.wavelength_1 = value
    assert m.detector.wavelength_1 == 254


def test_ints_take_numpy_integers_but_not_numpy_floats():
    numpy = pytest.importorskip("numpy")
    m = velmaris.Method()
    m.detector.wavelength_1 = numpy.int64(280)
    assert m.detector.wavelength_1 == 280
    with pytest.raises(OverflowError):
        m.detector.wavelength_1 = numpy.int64(2**31)
    with pytest.raises(TypeError):
        m.detector.wavelength_1 = numpy.float32(280)


@pytest.mark.parametrize("value", [0.1, 1 / 3, 1e-45, 3.4028234e38, -0.0,
                                   123456789, 2**24 + 1])
def test_floats_round_to_the_stored_32_bit_value(value):
    m = velmaris.Method()
    m.detector.signal_range = value
    stored = m.detector.signal_range
    assert as_float32(stored) == as_float32(value)
    assert math.copysign(1, stored) == math.copysign(1, value)
    # Reading gives the shortest decimal of the 32-bit value, which assigns
    # back to the same bits.
    m.detector.signal_range = stored
    assert m.detector.signal_range == stored
    loaded = velmaris.Method.from_bytes(m.to_bytes())
    assert loaded.detector.signal_range == stored


def test_floats_keep_nan_and_infinities_and_refuse_overflow():
    m = velmaris.Method()
    m.detector.signal_range = float("inf")
    assert m.detector.signal_range == float("inf")
    m.detector.signal_range = float("nan")
    assert math.isnan(m.detector.signal_range)
    for too_big in (3.5e38, -1e300, 10**40):
        with pytest.raises(OverflowError, match="signal_range"):
            m.detector.signal_range = too_big
    with pytest.raises(TypeError, match="signal_range"):
        m.detector.signal_range = "1.0"
    assert math.isnan(m.detector.signal_range)


def test_texts_are_code_page_bytes():
    m = velmaris.Method()
    ic = m.initial_conditions
    ic.solvent_a = "Methanol \xb5 \xb0C \u20ac"  # micro, degree, euro
    assert ic.solvent_a == "Methanol \xb5 \xb0C \u20ac"
    assert b"Methanol \xb5 \xb0C \x80" in m.report(raw=True)
    ic.solvent_b = b"\x00raw\x81\xff"  # any bytes, even undefined ones
    assert ic.solvent_b.encode("latin-1") == b"\x00raw\x81\xff"
    ic.solvent_c = ic.solvent_b  # read back as str, stored unchanged
    assert velmaris.Method.from_bytes(m.to_bytes()) == m
    with pytest.raises(UnicodeEncodeError) as caught:
        ic.solvent_d = "Wasser \u03bb"
    assert "solvent_d" in str(caught.value)
    assert "U+03BB" in str(caught.value)
    assert ic.solvent_d == "Solvent D"
    with pytest.raises(TypeError):
        ic.solvent_d = 5


def test_share_operations():
    ic = velmaris.Method().initial_conditions
    ic.pump_b_comp, ic.pump_b_status = 60, 1
    ic.pump_d_comp, ic.pump_d_status = 50, 1
    ic.pump_c_comp = 40
    assert (ic.percent_a(), ic.percent_b(), ic.percent_c(),
            ic.percent_d()) == (-10, 60, 0, 50)
    assert velmaris.InitialEvents.switch_text(3) == "Pulse"
    assert velmaris.InitialEvents.switch_text(-1) == "No Change"


def test_a_kept_view_keeps_its_method_alive():
    m = velmaris.Method()
    detector, table, gradient = m.detector, m.gradient.table, m.gradient
    table.add(time=1.0)
    del m
    gc.collect()
    detector.wavelength_1 = 300
    assert detector.wavelength_1 == 300
    assert len(table) == 1 and len(gradient.table) == 1
    table.add(time=2.0)
    assert [row.time for row in gradient.table] == [1.0, 2.0]


def test_a_view_follows_its_method_through_reassignment():
    m = velmaris.Method()
    detector = m.detector
    other = velmaris.Method()
    other.detector.wavelength_1 = 310
    m.detector = other.detector  # copied in whole
    assert detector.wavelength_1 == 310
    other.detector.wavelength_1 = 320
    assert m.detector.wavelength_1 == 310


def test_standalone_and_copied_components_belong_to_no_method():
    d = velmaris.UVDetector(wavelength_1=280, signal_range=0.5)
    assert (d.wavelength_1, d.signal_range) == (280, 0.5)
    m = velmaris.Method()
    m.detector = d
    assert m.detector == d
    kept = copy.copy(m.detector)
    m.detector.wavelength_1 = 200
    assert kept.wavelength_1 == 280
    with pytest.raises(TypeError, match="no member 'wavelength'"):
        velmaris.UVDetector(wavelength=280)
    with pytest.raises(TypeError):
        m.detector = m.sampler
    with pytest.raises(AttributeError):
        m.detector.wavelength_3 = 1


def test_a_new_sampler_config_follows_the_configured_sampler_type():
    velmaris.use_memory_registry({"Sampler Type": "TAVIK Well Plate"})
    assert velmaris.SamplerMethodConfig().first_transport_vial == "1"
    assert velmaris.Method().sampler_config.last_transport_vial == "4"
