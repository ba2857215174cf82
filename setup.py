"""Builds the library's shared modules with CMake and ships them inside the package.

pyproject.toml holds the package's metadata; this file adds the one step setuptools cannot
describe: configuring the library with CMake, building only the module targets (no tests, no
examples, no benchmark) and copying each module into the package, where
quenoril/_loader.py finds it by its target name.

Environment: CMAKE names the cmake program (default: cmake on PATH); CMAKE_ARGS adds options
to the configure step (for example -DCMAKE_CXX_COMPILER=clang++); QUENORIL_PYTHON_BUILD_DIR
puts setuptools' build folder somewhere else than build/python.
"""

import os
import re
import runpy
import shlex
import shutil
import subprocess
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent
PACKAGE = "quenoril"

# The CMake targets whose modules the package ships: wtdr_ for quenoril.spatial_ranks,
# wtdr_rows_ and wtdr_at_ for spans of rows on threads or Dask tasks and for other points.
MODULE_TARGETS = ["Quenoril", "QuenorilRows"]

# The platform's file name for a module, from the loader itself, so the two cannot disagree.
module_file_name = runpy.run_path(str(ROOT / "python" / PACKAGE / "_loader.py"))["module_file_name"]


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"project\(\s*Quenoril\s+VERSION\s+([0-9]+\.[0-9]+\.[0-9]+)", text)
    if not match:
        raise RuntimeError("CMakeLists.txt has no project(Quenoril VERSION x.y.z)")
    return match.group(1)


class CMakeModule(Extension):
    """A module built by a CMake target, not by setuptools' compiler."""

    def __init__(self, target):
        super().__init__(f"{PACKAGE}.{target}", sources=[])
        self.target = target


class BuildModules(build_ext):
    def run(self):
        cmake = os.environ.get("CMAKE", "cmake")
        build_dir = Path(self.build_temp).resolve() / "cmake"
        configure = [
            cmake, "-S", str(ROOT), "-B", str(build_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DQUENORIL_BUILD_TESTS=OFF",
            "-DQUENORIL_BUILD_EXAMPLES=OFF",
            "-DQUENORIL_BUILD_BENCHMARKS=OFF",
            "-DQUENORIL_INSTALL=OFF",
        ] + shlex.split(os.environ.get("CMAKE_ARGS", ""))
        targets = [ext.target for ext in self.extensions]
        build = [cmake, "--build", str(build_dir), "--config", "Release", "--target", *targets]
        if self.parallel:
            build += ["--parallel", str(self.parallel)]
        subprocess.run(configure, check=True)
        subprocess.run(build, check=True)

        package_dir = Path(self.build_lib) / PACKAGE
        if self.inplace:
            package_dir = ROOT / "python" / PACKAGE
        package_dir.mkdir(parents=True, exist_ok=True)
        for target in targets:
            name = module_file_name(target)
            shutil.copyfile(build_dir / "bin" / name, package_dir / name)
        (package_dir / "_version.py").write_text(
            f'__version__ = "{project_version()}"\n', encoding="utf-8")

    def get_outputs(self):
        package_dir = Path(self.build_lib) / PACKAGE
        return [str(package_dir / module_file_name(ext.target)) for ext in self.extensions] + [
            str(package_dir / "_version.py")]


try:
    from wheel.bdist_wheel import bdist_wheel

    class ModuleWheel(bdist_wheel):
        """The modules are plain C-callable libraries: any Python 3, this platform."""

        def get_tag(self):
            return ("py3", "none", super().get_tag()[2])

    wheel_commands = {"bdist_wheel": ModuleWheel}
except ImportError:
    wheel_commands = {}

setup(
    version=project_version(),
    ext_modules=[CMakeModule(target) for target in MODULE_TARGETS],
    cmdclass={"build_ext": BuildModules, **wheel_commands},
    options={"build": {"build_base": os.environ.get("QUENORIL_PYTHON_BUILD_DIR",
                                                    os.path.join("build", "python"))}},
)
