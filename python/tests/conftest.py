"""Shared fixtures: the tool as a process, and a clean configuration."""

import os
import subprocess

import pytest

import velmaris


@pytest.fixture(autouse=True)
def embedded_default():
    """Every test starts and ends on the embedded default configuration."""
    velmaris.use_embedded_default()
    yield
    velmaris.use_embedded_default()


class Tool:
    """lcmethod run as a process, on the embedded default configuration."""

    def __init__(self, path):
        self.path = path

    def run(self, *args, check=True, env=None):
        env = dict(os.environ, **(env or {}))
        env.pop("VELMARIS_REGISTRY", None)
        # A sanitizer runtime preloaded into python3 is not the tool's.
        env.pop("LD_PRELOAD", None)
        result = subprocess.run([self.path, *map(str, args)], env=env,
                                capture_output=True, timeout=120)
        if check and result.returncode != 0:
            raise AssertionError(
                f"lcmethod {args} exited {result.returncode}: "
                f"{result.stderr.decode(errors='replace')}")
        return result


@pytest.fixture
def lcmethod():
    path = os.environ.get("LCMETHOD")
    if not path or not os.path.exists(path):
        pytest.skip("the lcmethod tool is not built")
    return Tool(path)


@pytest.fixture
def edited():
    """A method with a value changed in every component."""
    m = velmaris.Method()
    m.initial_conditions.flow_rate = 1.25
    m.initial_conditions.solvent_b = "Acetonitrile \xb5"
    m.initial_events.init_switch_3 = 3
    m.sampler.injection_volume = 12.5
    m.detector.wavelength_1 = 280
    m.sampler_config.wash_volume = 75
    table = m.gradient.table
    table.add(time=0.0, b=5)
    table.add(time=10.0, b=95, flow=0.5, event_a=1)
    table.add(time=12.5, b=5, loading_flow=0.25, event_8=-7)
    return m
