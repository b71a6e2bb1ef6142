"""The instrument method of one liquid-chromatography line, from Python.

A method holds six components: the pump initial conditions, the gradient
program (a timetable), the pump's initial event states, the autosampler
initial conditions, the UV detector settings and the autosampler method
configuration. This module is the C++ method library itself, bound with
pybind11: files it saves are the library's files, byte for byte.

Example:

    import velmaris
    m = velmaris.Method()
    m.detector.wavelength_1 = 280
    m.gradient.table.add(time=0.0, b=5)
    m.gradient.table.add(time=10.0, b=95, flow=0.5)
    m.save("run.vmm")
    print(velmaris.Method.load("run.vmm").report())

Views and copies: components taken from a method (m.detector,
m.gradient.table) are views that change the method in place and keep it
alive; rows of the timetable are copies. Configuration: the file named by
VELMARIS_REGISTRY, else the embedded default of a whole line; see
use_registry_file(), use_memory_registry() and configuration().
"""

from ._velmaris import (
    AuditRefused,
    Verification,
    fingerprint,
    history,
    verify,
    Finding,
    Gradient,
    GradientEntry,
    GradientTable,
    InitialConditions,
    InitialEvents,
    Method,
    MethodDataError,
    MethodEdit,
    MethodError,
    MethodFileError,
    ChangedSinceLoad,
    RunSummary,
    SamplerInitialConditions,
    SamplerMethodConfig,
    TransferReport,
    UVDetector,
    configuration,
    transfer,
    use_embedded_default,
    use_memory_registry,
    use_registry_file,
)

__all__ = [
    "AuditRefused",
    "Verification",
    "fingerprint",
    "history",
    "verify",
    "Finding",
    "Gradient",
    "GradientEntry",
    "GradientTable",
    "InitialConditions",
    "InitialEvents",
    "Method",
    "MethodDataError",
    "MethodEdit",
    "MethodError",
    "MethodFileError",
    "ChangedSinceLoad",
    "RunSummary",
    "SamplerInitialConditions",
    "SamplerMethodConfig",
    "TransferReport",
    "UVDetector",
    "configuration",
    "transfer",
    "use_embedded_default",
    "use_memory_registry",
    "use_registry_file",
]
