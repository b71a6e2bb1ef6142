#!/usr/bin/python3
"""A reader of method files in plain Python, written from docs/file-format.md.

read_vmm.py FILE.vmm
    prints the method's values as JSON, in the structure of `lcmethod show
    --json` (floats as the shortest decimal of their binary32, "NaN" and
    "Infinity" as texts)
read_vmm.py --check FOLDER
    reads every FOLDER/*.vmm and compares its values with FOLDER/*.json
    beside it (what `lcmethod show --json` printed), bit for bit for
    floats; then damages a copy of each in the ways the page says a reader
    must refuse, and checks that each is refused

It imports nothing of this project: the field kinds come from the table of
the page itself, so that a page that lacks a field fails here.
"""
import json
import math
import os
import re
import struct
import sys

PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs",
                    "file-format.md")
MAGIC = b"VMLCMETH"
MAX_FILE_BYTES = 1 << 30
MAX_DEPTH = 64
FIELD_HEADER_BYTES = 10
MIN_ROW_BYTES = 72
SCALAR, TEXT, OBJECT, ROUTINE = 4, -3, -1, -2
COMPONENTS = ["VelMarisPumpInitialConditions", "VelMarisPumpGradient",
              "VelMarisPumpInitialEvents", "TavikSamplerInitialCons",
              "VelMarisUVDetectorMethod", "TavikSamplerMethodConfig"]
ROW = "timetable row"


class Refused(Exception):
    def __init__(self, offset, what):
        super().__init__(f"at byte {offset}: {what}")


def field_kinds(page=PAGE):
    """{component or "timetable row": [(name bytes, kind), ...]} from the page."""
    kinds = {}
    with open(page, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^\| (`[^`]+`|timetable row) \| `([^`]+)` \| (int|float|text) \|$",
                         line.rstrip("\n"))
            if not m:
                continue
            component = m.group(1).strip("`")
            name = m.group(2).replace("\\t", "\t").encode("cp1252")
            kinds.setdefault(component, []).append((name, m.group(3)))
    return kinds


def crc32c(data):
    crc = 0xFFFFFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ (0x82F63B78 if crc & 1 else 0)
    return crc ^ 0xFFFFFFFF


# Windows-1252 with its five undefined bytes as the C1 controls of the same
# value, so every byte string is a text.
def decode_text(data):
    return "".join(chr(b) if b in (0x81, 0x8D, 0x8F, 0x90, 0x9D)
                   else bytes([b]).decode("cp1252") for b in data)


class Reader:
    def __init__(self, data, kinds):
        self.data = data
        self.kinds = kinds

    def u16(self, at):
        return struct.unpack_from("<H", self.data, at)[0]

    def u32(self, at):
        return struct.unpack_from("<I", self.data, at)[0]

    def i32(self, at):
        return struct.unpack_from("<i", self.data, at)[0]

    def fields(self, start, end, depth):
        """The stored fields of the object at start: (name, code, payload
        start, payload end) each, and where the object ends."""
        if depth > MAX_DEPTH:
            raise Refused(start, f"objects nested deeper than {MAX_DEPTH} levels")
        if end - start < 4:
            raise Refused(start, "object header cut short")
        count = self.u32(start)
        if count > (end - start - 4) // FIELD_HEADER_BYTES:
            raise Refused(start, f"{count} fields do not fit")
        stored = []
        p = start + 4
        for _ in range(count):
            if end - p < FIELD_HEADER_BYTES:
                raise Refused(p, "field header cut short")
            n = self.u16(p)
            if end - p - 2 < n + 8:
                raise Refused(p, "field name cut short")
            name = self.data[p + 2:p + 2 + n]
            code = self.i32(p + 2 + n)
            length = self.u32(p + 2 + n + 4)
            payload = p + 2 + n + 8
            if length > end - payload:
                raise Refused(payload - 4, f"payload of {name!r} runs past its object")
            stored.append((name, code, payload, payload + length))
            p = payload + length
        return stored, p

    def values(self, start, end, table, depth):
        stored, after = self.fields(start, end, depth)
        by_name = {}
        for field in stored:
            by_name.setdefault(field[0], field)
        out = {}
        for name, kind in table:
            if name not in by_name:
                continue  # the reader keeps its default; none here
            _, code, payload, payload_end = by_name[name]
            wanted = TEXT if kind == "text" else SCALAR
            if code != wanted:
                raise Refused(payload - 8, f"{name!r} stored with type code {code}")
            raw = self.data[payload:payload_end]
            if kind == "text":
                out[decode_text(name)] = decode_text(raw)
            elif len(raw) != 4:
                raise Refused(payload - 4, f"scalar {name!r} of {len(raw)} bytes")
            elif kind == "int":
                out[decode_text(name)] = struct.unpack("<i", raw)[0]
            else:
                out[decode_text(name)] = Float32(raw)
        return out, after

    def only(self, start, end, name, code, depth):
        """The payload of the one field `name` of the object at start."""
        stored, after = self.fields(start, end, depth)
        for field in stored:
            if field[0] == name:
                if field[1] != code:
                    raise Refused(field[2] - 8, f"{name!r} stored with type code {field[1]}")
                return field[2], field[3], after
        raise Refused(start, f"no field {name!r}")

    def gradient(self, start, end, depth):
        # VelMarisPumpGradient (-1) > Gradient Table (-2) > Gradient Array (-2)
        table_at, table_end, after = self.only(start, end, b"Gradient Table", ROUTINE, depth)
        array_at, array_end, table_after = self.only(table_at, table_end, b"Gradient Array",
                                                     ROUTINE, depth + 1)
        if table_after != table_end:
            raise Refused(table_after, "bytes left after the table's object")
        if array_end - array_at < 4:
            raise Refused(array_at, "row count cut short")
        count = self.i32(array_at)
        if count < 0:
            raise Refused(array_at, f"negative row count {count}")
        if count * MIN_ROW_BYTES > array_end - array_at - 4:
            raise Refused(array_at, f"{count} rows do not fit")
        rows = []
        p = array_at + 4
        for _ in range(count):
            row, p = self.values(p, array_end, self.kinds[ROW], depth + 2)
            rows.append(row)
        if p != array_end:
            raise Refused(p, "bytes left after the rows")
        return {"Gradient Table": {"Gradient Array": rows}}, after

    def method(self):
        data = self.data
        if len(data) > MAX_FILE_BYTES:
            raise Refused(0, "larger than 1 GiB")
        if data[:8] != MAGIC[:len(data[:8])] or len(data) == 0:
            raise Refused(0, "not a method file")
        if len(data) < 16:
            raise Refused(len(data), "cut short inside the header")
        major = self.u16(8)
        if major != 1:
            raise Refused(8, f"format major version {major}")
        if self.u32(len(data) - 4) != crc32c(data[:-4]):
            raise Refused(len(data) - 4, "checksum does not match")
        end = len(data) - 4
        stored, after = self.fields(12, end, 0)
        if after != end:
            raise Refused(after, "bytes after the method")
        by_name = {field[0]: field for field in stored}
        method = {}
        for component in COMPONENTS:
            key = component.encode("cp1252")
            if key not in by_name:
                continue
            _, code, payload, payload_end = by_name[key]
            if code != OBJECT:
                raise Refused(payload - 8, f"{component} stored with type code {code}")
            if component == "VelMarisPumpGradient":
                value, p = self.gradient(payload, payload_end, 1)
            else:
                value, p = self.values(payload, payload_end, self.kinds[component], 1)
            if p != payload_end:
                raise Refused(p, f"bytes left in {component}")
            method[component] = value
        return method


class Float32:
    """A binary32 as stored, its four bytes kept."""

    def __init__(self, raw):
        self.raw = raw
        self.value = struct.unpack("<f", raw)[0]

    def json(self):
        if math.isnan(self.value):
            return "NaN"
        if math.isinf(self.value):
            return "Infinity" if self.value > 0 else "-Infinity"
        for digits in range(1, 10):
            text = "%.*g" % (digits, self.value)
            if struct.pack("<f", float(text)) == self.raw:
                return float(text)
        return self.value


def read(path, kinds):
    with open(path, "rb") as f:
        return Reader(f.read(), kinds).method()


def plain(value):
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items()}
    if isinstance(value, list):
        return [plain(v) for v in value]
    if isinstance(value, Float32):
        return value.json()
    return value


def differences(read_value, shown, where):
    """Where the reader's values and the tool's JSON disagree."""
    if isinstance(read_value, dict):
        if not isinstance(shown, dict) or list(read_value) != list(shown):
            return [f"{where}: fields {list(read_value)} against {shown!r:.200}"]
        out = []
        for key in read_value:
            out += differences(read_value[key], shown[key], f"{where}/{key}")
        return out
    if isinstance(read_value, list):
        if not isinstance(shown, list) or len(read_value) != len(shown):
            return [f"{where}: {len(read_value)} rows against {shown!r:.200}"]
        out = []
        for i, (a, b) in enumerate(zip(read_value, shown)):
            out += differences(a, b, f"{where}/{i}")
        return out
    if isinstance(read_value, Float32):
        if isinstance(shown, str):
            same = read_value.json() == shown
        else:
            same = (isinstance(shown, float) and
                    struct.pack("<f", shown) == read_value.raw)
        return [] if same else [f"{where}: {read_value.json()!r} against {shown!r}"]
    same = type(read_value) is type(shown) and read_value == shown
    return [] if same else [f"{where}: {read_value!r} against {shown!r}"]


def damaged(data):
    """Copies of a file that a reader must refuse, each with its reason."""
    def resealed(body):
        return body + struct.pack("<I", crc32c(body))
    body = data[:-4]
    yield "a flipped byte", data[:40] + bytes([data[40] ^ 1]) + data[41:]
    yield "cut short", data[:len(data) // 2]
    yield "another magic", b"VMLCMETX" + data[8:]
    yield "major version 2", resealed(body[:8] + struct.pack("<H", 2) + body[10:])
    yield "a byte after the method", resealed(body + b"\0")
    # The first component's payload length one too long.
    name_length = struct.unpack_from("<H", data, 16)[0]
    at = 16 + 2 + name_length + 4
    longer = struct.unpack_from("<I", data, at)[0] + 1
    yield "a payload past its object", resealed(body[:at] + struct.pack("<I", longer)
                                                + body[at + 4:])
    # FlowRate, the first scalar, stored as a text.
    at = 16 + 2 + name_length + 8 + 4 + 2 + len(b"FlowRate")
    yield "a scalar as a text", resealed(body[:at] + struct.pack("<i", TEXT) + body[at + 4:])


def check(folder):
    kinds = field_kinds()
    failures = []
    names = sorted(n[:-4] for n in os.listdir(folder) if n.endswith(".vmm"))
    if not names:
        failures.append(f"{folder}: no method files")
    for name in names:
        path = os.path.join(folder, name + ".vmm")
        try:
            values = read(path, kinds)
        except Refused as error:
            failures.append(f"{name}.vmm: refused {error}")
            continue
        with open(os.path.join(folder, name + ".json"), encoding="utf-8") as f:
            shown = json.load(f)
        failures += [f"{name}.vmm: {d}" for d in differences(values, shown, "")]
        with open(path, "rb") as f:
            data = f.read()
        for what, bad in damaged(data):
            try:
                Reader(bad, kinds).method()
                failures.append(f"{name}.vmm with {what}: read, where it must be refused")
            except Refused:
                pass
    for failure in failures:
        print(failure)
    print(f"{len(names)} files read, {len(failures)} failures")
    return 1 if failures else 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        sys.exit(check(sys.argv[2]))
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    try:
        values = read(sys.argv[1], field_kinds())
    except Refused as error:
        sys.exit(f"{sys.argv[1]}: {error}")
    print(json.dumps(plain(values), indent=2, ensure_ascii=False))


if __name__ == "__main__":
    main()
