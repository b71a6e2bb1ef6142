# Type stubs of the velmaris module (the compiled velmaris._velmaris).
import os
from typing import Any, Dict, Iterable, Iterator, List, Optional, Union, overload

_Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
_Text = Union[str, bytes]

class MethodError(Exception):
    reason: str
    offset: Optional[int]
    field: str
    message: str

class MethodFileError(MethodError, OSError): ...
class MethodDataError(MethodError, ValueError): ...

class Finding:
    code: str
    severity: str
    path: str
    row: Optional[int]
    value: Union[int, float, str]
    message: str

class InitialConditions:
    _fields: tuple
    _stored_names: tuple
    _stored_name: str
    flow_rate: float
    run_time: float
    pump_a_comp: int
    pump_b_comp: int
    pump_c_comp: int
    pump_d_comp: int
    solvent_a: str
    solvent_b: str
    solvent_c: str
    solvent_d: str
    pump_b_status: int
    pump_c_status: int
    pump_d_status: int
    high_pressure: int
    low_pressure: int
    hold_gradient_active: int
    flow_reduce_percent: int
    flow_reduce: int
    def __init__(self, **members: Any) -> None: ...
    def percent_a(self) -> int: ...
    def percent_b(self) -> int: ...
    def percent_c(self) -> int: ...
    def percent_d(self) -> int: ...
    def copy(self) -> "InitialConditions": ...

class InitialEvents:
    _fields: tuple
    _stored_names: tuple
    _stored_name: str
    init_switch_1: int
    init_switch_2: int
    init_switch_3: int
    init_switch_6: int
    init_switch_7: int
    init_switch_8: int
    events_enabled: int
    def __init__(self, **members: Any) -> None: ...
    @staticmethod
    def switch_text(state: int) -> str: ...
    def copy(self) -> "InitialEvents": ...

class SamplerInitialConditions:
    _fields: tuple
    _stored_names: tuple
    _stored_name: str
    vial_reference: str
    injection_volume: float
    syringe_volume: int
    needle_height: int
    flush_volume: int
    rinsing_syringe_speed: int
    sampling_syringe_speed: str
    tubing_volume: float
    loop_volume: int
    injection_method: str
    def __init__(self, **members: Any) -> None: ...
    def copy(self) -> "SamplerInitialConditions": ...

class UVDetector:
    _fields: tuple
    _stored_names: tuple
    _stored_name: str
    wavelength_1: int
    wavelength_2: int
    signal_range: float
    time_constant: float
    max_output_voltage: float
    dual_ratio: int
    def __init__(self, **members: Any) -> None: ...
    def copy(self) -> "UVDetector": ...

class SamplerMethodConfig:
    _fields: tuple
    _stored_names: tuple
    _stored_name: str
    tray_cooling_temperature: int
    ld_factor: float
    ld_injection_control: int
    tray_cooling: int
    first_transport_vial: str
    last_transport_vial: str
    well_process_order: int
    wash_method: int
    wash_volume: int
    def __init__(self, **members: Any) -> None: ...
    def copy(self) -> "SamplerMethodConfig": ...

class GradientEntry:
    _fields: tuple
    _stored_names: tuple
    time: float
    a: int
    b: int
    c: int
    d: int
    flow: float
    loading_flow: float
    event_a: int
    event_b: int
    event_3: int
    event_6: int
    event_7: int
    event_8: int
    def __init__(self, *, time: float = ..., a: int = ..., b: int = ...,
                 c: int = ..., d: int = ..., flow: float = ...,
                 loading_flow: float = ..., event_a: int = ...,
                 event_b: int = ..., event_3: int = ..., event_6: int = ...,
                 event_7: int = ..., event_8: int = ...) -> None: ...
    def copy(self) -> "GradientEntry": ...

class GradientTable:
    def __init__(self) -> None: ...
    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, index: int) -> GradientEntry: ...
    @overload
    def __getitem__(self, index: slice) -> List[GradientEntry]: ...
    def __delitem__(self, index: int) -> None: ...
    def __iter__(self) -> Iterator[GradientEntry]: ...
    def add(self, row: Optional[GradientEntry] = None, *, time: float = ...,
            a: int = ..., b: int = ..., c: int = ..., d: int = ...,
            flow: float = ..., loading_flow: float = ..., event_a: int = ...,
            event_b: int = ..., event_3: int = ..., event_6: int = ...,
            event_7: int = ..., event_8: int = ...) -> int: ...
    def delete(self, time: float) -> bool: ...
    def find(self, time: float) -> int: ...
    def sort(self) -> None: ...
    def clear(self) -> None: ...
    def resize(self, count: int) -> None: ...
    def to_numpy(self) -> Any: ...
    def to_csv(self, sep: str = ",", events: bool = False, *,
               force: bool = False) -> str: ...
    def from_csv(self, text: Union[str, bytes], *, replace: bool = True,
                 default_flow: Optional[float] = None,
                 fill_empty: bool = False, strict: bool = False,
                 keep_run_time: bool = False,
                 initial_from_first_row: bool = False) -> List[str]: ...
    def _repr_svg_(self) -> str: ...
    def copy(self) -> "GradientTable": ...

class Gradient:
    _fields: tuple
    _stored_name: str
    table: GradientTable
    def __init__(self) -> None: ...
    def copy(self) -> "Gradient": ...
    def _repr_svg_(self) -> str: ...

class MethodEdit:
    def __enter__(self) -> "Method": ...
    def __exit__(self, *exc: Any) -> bool: ...

class Method:
    initial_conditions: InitialConditions
    gradient: Gradient
    initial_events: InitialEvents
    sampler: SamplerInitialConditions
    detector: UVDetector
    sampler_config: SamplerMethodConfig
    def __init__(self) -> None: ...
    @staticmethod
    def load(path: _Path) -> "Method": ...
    def save(self, path: _Path, *, timeout: float = 10.0) -> None: ...
    @staticmethod
    def edit(path: _Path, *, timeout: float = 10.0) -> "MethodEdit": ...
    @staticmethod
    def from_bytes(data: Union[bytes, bytearray, memoryview]) -> "Method": ...
    def to_bytes(self) -> bytes: ...
    def to_dict(self) -> Dict[str, Any]: ...
    @staticmethod
    def from_dict(d: Dict[str, Any]) -> "Method": ...
    def stored_values(self) -> List[tuple]: ...
    def copy(self) -> "Method": ...
    @overload
    def report(self) -> str: ...
    @overload
    def report(self, raw: bool) -> Union[str, bytes]: ...
    def export(self, section: str = "ALL") -> bytes: ...
    def run_length(self) -> float: ...
    def lint(self, severity: str = "note") -> List[Finding]: ...
    def svg(self, title: str = "") -> str: ...
    def html(self, title: str = "") -> str: ...
    def diff_html(self, other: "Method", before: str = "A",
                  after: str = "B") -> str: ...
    def _repr_svg_(self) -> str: ...
    def _repr_html_(self) -> str: ...

def use_registry_file(path: _Path) -> None: ...
def use_memory_registry(values: Optional[Dict[str, Union[int, float, str, bytes]]] = None,
                        *, defaults: bool = True) -> None: ...
def use_embedded_default() -> None: ...
def configuration() -> Dict[str, Any]: ...
