"""Builds the module `velmaris` with the project's CMake build for pip.

The extension is the CMake target velmaris_python, built with the libraries
it links (and nothing else: no tests, tool or benchmarks) into a build
folder of its own; the two shared libraries go into the package beside it,
and the module finds them there ($ORIGIN), wherever pip puts the package.
CMAKE_BUILD_PARALLEL_LEVEL sets the build's parallelism (4 by default).
"""
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(velmaris VERSION ([0-9.]+)", f.read()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.join(os.path.abspath(self.build_temp), "cmake")
        configure = [
            "cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
            f"-DPython3_EXECUTABLE={sys.executable}",
            "-DVELMARIS_BUILD_TESTS=OFF", "-DVELMARIS_BUILD_TOOLS=OFF",
            "-DVELMARIS_BUILD_BENCH=OFF", "-DVELMARIS_PYTHON_WHEEL=ON",
        ]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        if shutil.which("ccache"):
            configure += ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"]
        subprocess.run(configure, check=True)
        env = dict(os.environ)
        env.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", "4")
        subprocess.run(["cmake", "--build", build, "--target", "velmaris_python"],
                       check=True, env=env)
        target = os.path.abspath(self.get_ext_fullpath(ext.name))
        package = os.path.dirname(target)
        os.makedirs(package, exist_ok=True)
        built = os.path.join(build, "python", "velmaris")
        module = [n for n in os.listdir(built) if n.startswith("_velmaris")]
        if len(module) != 1:
            raise RuntimeError(f"no single built module in {built}: {module}")
        shutil.copyfile(os.path.join(built, module[0]), target)
        # The libraries under the names the module asks for (their sonames),
        # as files: a wheel holds no links.
        for name in os.listdir(build):
            if re.fullmatch(r"libvelmaris_(host|method)\.so\.[0-9]+", name):
                shutil.copyfile(os.path.realpath(os.path.join(build, name)),
                                os.path.join(package, name))


setup(
    version=project_version(),
    packages=["velmaris"],
    package_dir={"velmaris": "python/velmaris"},
    package_data={"velmaris": ["__init__.pyi", "py.typed"]},
    ext_modules=[Extension("velmaris._velmaris", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
