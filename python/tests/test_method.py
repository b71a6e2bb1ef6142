"""Whole methods: defaults, files, bytes, equality, copies, printing and
the errors of each."""

import copy
import os
import pickle
import threading

import pytest

import velmaris


def test_default_method_holds_the_library_defaults():
    m = velmaris.Method()
    assert m.run_length() == 1.0
    assert m.initial_conditions.flow_rate == 0.3
    assert m.initial_conditions.high_pressure == 4000
    assert m.initial_events.init_switch_1 == 1
    assert m.sampler.vial_reference == "A,1"
    assert m.detector.max_output_voltage == 10.0
    # The embedded default configures a carousel sampler.
    assert m.sampler_config.first_transport_vial == "A,1"
    assert m.sampler_config.last_transport_vial == "A,2"
    assert len(m.gradient.table) == 0
    assert m == velmaris.Method()


def test_save_and_load_give_an_equal_method_and_the_same_bytes(tmp_path,
                                                                edited):
    path = tmp_path / "edited.vmm"
    edited.save(path)
    loaded = velmaris.Method.load(path)
    assert loaded == edited
    assert path.read_bytes() == edited.to_bytes() == loaded.to_bytes()
    # str, bytes and PathLike paths name the same file.
    assert velmaris.Method.load(str(path)) == edited
    assert velmaris.Method.load(os.fsencode(path)) == edited


def test_bytes_round_trip_both_ways(edited):
    data = edited.to_bytes()
    assert data.startswith(b"VMLCMETH")
    again = velmaris.Method.from_bytes(data)
    assert again == edited
    assert again.to_bytes() == data
    assert velmaris.Method.from_bytes(bytearray(data)) == edited
    assert velmaris.Method.from_bytes(memoryview(data)) == edited
    # Read where they are: a view into a larger buffer, but only one whose
    # bytes are in one piece.
    framed = b"\0" * 7 + data + b"\0" * 5
    assert velmaris.Method.from_bytes(memoryview(framed)[7:-5]) == edited
    with pytest.raises(BufferError):
        velmaris.Method.from_bytes(memoryview(data + data)[::2])
    with pytest.raises(TypeError):
        velmaris.Method.from_bytes("VMLCMETH")


def test_equality_sees_every_component(edited):
    for change in [
        lambda m: setattr(m.initial_conditions, "run_time", 2.0),
        lambda m: m.gradient.table.add(time=20.0),
        lambda m: setattr(m.initial_events, "events_enabled", 1),
        lambda m: setattr(m.sampler, "injection_method", "Full Loop"),
        lambda m: setattr(m.detector, "dual_ratio", 2),
        lambda m: setattr(m.sampler_config, "wash_method", 1),
    ]:
        other = edited.copy()
        assert other == edited
        change(other)
        assert other != edited
    assert (edited == "a method") is False


def test_copies_are_independent(edited):
    for duplicate in (edited.copy(), copy.copy(edited), copy.deepcopy(edited),
                      pickle.loads(pickle.dumps(edited))):
        assert duplicate == edited
        duplicate.detector.wavelength_2 = 300
        duplicate.gradient.table.delete(0.0)
        assert edited.detector.wavelength_2 == 254
        assert len(edited.gradient.table) == 3


def test_report_and_raw_report(edited):
    text = edited.report()
    assert isinstance(text, str)
    assert "VelMaris HPLC Pump Gradient Timetable" in text
    assert "Acetonitrile \xb5" in text
    raw = edited.report(raw=True)
    assert isinstance(raw, bytes)
    assert b"Acetonitrile \xb5" in raw
    assert raw.decode("cp1252") == text


def test_export_sections(edited):
    everything = edited.export()
    assert everything == edited.export("ALL")
    pump = edited.export("PUMP")
    sampler = edited.export("AUTOSAMPLER")
    detector = edited.export("UVDETECTOR")
    assert pump.startswith(b"VelMaris HPLC Pump Initial Conditions\n\n")
    assert everything == pump + sampler + detector
    assert detector.startswith(b"\nVelMaris Detector\n\n")
    with pytest.raises(ValueError, match="section must be"):
        edited.export("pump")


def test_printing_sorts_a_table_loaded_out_of_order(edited):
    # Rows out of time order, as a stored table may hold them.
    table = edited.gradient.table
    table.resize(4)  # a default row at time 0.0 behind the others
    assert [row.time for row in table] == [0.0, 10.0, 12.5, 0.0]
    unsorted = edited.copy()
    edited.report()
    assert [row.time for row in edited.gradient.table] == [0.0, 0.0, 10.0, 12.5]
    assert edited != unsorted


def test_repr_names_what_the_method_is(edited):
    assert repr(edited) == (
        "<velmaris.Method: run time 1.0 min, flow 1.25 ml/min, 3 gradient "
        "rows (0.0 to 12.5 min), detector 280/254 nm>")


@pytest.mark.parametrize("damage, reason", [
    (lambda b: b[:-1], "bad checksum"),
    (lambda b: b[:5], "truncated"),
    (lambda b: b"NOTAMETHOD" + b[10:], "not a method file"),
    (lambda b: b"", "not a method file"),
    (lambda b: b[:8] + b"\x02\x00" + b[10:], "unsupported format version"),
])
def test_damaged_bytes_and_files_raise_with_the_library_reason(
        tmp_path, edited, damage, reason):
    data = damage(edited.to_bytes())
    with pytest.raises(velmaris.MethodDataError) as caught:
        velmaris.Method.from_bytes(data)
    assert caught.value.reason == reason
    assert isinstance(caught.value, ValueError)
    assert isinstance(caught.value, velmaris.MethodError)
    path = tmp_path / "damaged.vmm"
    path.write_bytes(data)
    with pytest.raises(velmaris.MethodFileError) as caught:
        velmaris.Method.load(path)
    error = caught.value
    assert isinstance(error, OSError)
    assert error.reason == reason
    assert error.filename == str(path)
    assert str(path) in str(error)
    assert isinstance(error.offset, int)


def test_a_stored_field_of_the_wrong_type_names_the_field_and_byte(edited):
    data = bytearray(edited.to_bytes())
    # The type code of "FlowRate" (4, a number) becomes -3 (a text); the
    # checksum is made right again so that the fault is the field's.
    name = b"FlowRate"
    at = data.index(name) + len(name)
    data[at:at + 4] = (-3).to_bytes(4, "little", signed=True)
    crc = _crc32c(bytes(data[:-4]))
    data[-4:] = crc.to_bytes(4, "little")
    with pytest.raises(velmaris.MethodDataError) as caught:
        velmaris.Method.from_bytes(bytes(data))
    error = caught.value
    assert error.reason == "type mismatch"
    assert error.field == "VelMarisPumpInitialConditions/FlowRate"
    assert error.offset > 12


def _crc32c(data):
    crc = 0xFFFFFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ (0x82F63B78 if crc & 1 else 0)
    return crc ^ 0xFFFFFFFF


def test_missing_file_and_unwritable_target(tmp_path, edited):
    with pytest.raises(velmaris.MethodFileError) as caught:
        velmaris.Method.load(tmp_path / "missing.vmm")
    assert caught.value.reason == "file error"
    with pytest.raises(velmaris.MethodFileError):
        edited.save(tmp_path / "no such folder" / "m.vmm")
    assert list(tmp_path.iterdir()) == []


def test_other_threads_wait_for_a_save_in_progress(tmp_path):
    m = velmaris.Method()
    for i in range(20000):
        m.gradient.table.add(time=float(i), b=i % 100)
    errors = []

    def save(n):
        try:
            m.save(tmp_path / f"t{n}.vmm")
        except Exception as error:  # pragma: no cover - reported below
            errors.append(error)

    threads = [threading.Thread(target=save, args=(n,)) for n in range(4)]
    for thread in threads:
        thread.start()
    for i in range(200):
        m.detector.wavelength_1 = 200 + i
        m.gradient.table.add(time=-1.0 - i)
    for thread in threads:
        thread.join()
    assert errors == []
    for n in range(4):
        velmaris.Method.load(tmp_path / f"t{n}.vmm")


def test_every_public_name_has_a_docstring():
    undocumented = []
    for name in velmaris.__all__:
        obj = getattr(velmaris, name)
        if not (obj.__doc__ or "").strip():
            undocumented.append(name)
        if not isinstance(obj, type):
            continue
        for attr, value in vars(obj).items():
            if attr.startswith("_") and attr not in ("__len__", "__getitem__",
                                                     "__iter__", "__enter__",
                                                     "__exit__"):
                continue
            doc = (getattr(value, "__doc__", None) or "").strip()
            # pybind11 writes the signature as the first line: a docstring
            # of that line alone says nothing.
            if len([line for line in doc.splitlines() if line.strip()]) < 2 \
                    and not isinstance(value, property):
                undocumented.append(f"{name}.{attr}")
            if isinstance(value, property) and not doc:
                undocumented.append(f"{name}.{attr}")
    assert undocumented == []
