"""The installed package itself: where it lives, its module, its version, and what it says
when the module is missing."""

import doctest
import importlib
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import quenoril
from support import required_environment
from quenoril import _loader

PACKAGE_DIR = Path(quenoril.__file__).resolve().parent


def test_module_ships_inside_the_package():
    module = PACKAGE_DIR / _loader.module_file_name("Quenoril")
    assert module.is_file()
    assert (PACKAGE_DIR / "py.typed").is_file()


def test_version_is_the_projects():
    assert quenoril.__version__ == required_environment("QUENORIL_VERSION")


def run_python(code, cwd, **env):
    return subprocess.run([sys.executable, "-c", code], cwd=cwd, capture_output=True, text=True,
                          env={**os.environ, **env})


def test_import_from_another_directory_without_pandas(tmp_path):
    # The installed copy, not a source tree, and pandas only when the caller brings it.
    result = run_python("import sys, quenoril; print(quenoril.__file__);"
                        "print(quenoril.spatial_ranks([[0, 0], [3, 4]]).tolist());"
                        "print('pandas' in sys.modules)", cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    where, ranks, pandas_loaded = result.stdout.splitlines()
    assert Path(where).resolve().parent == PACKAGE_DIR
    assert ranks == "[[-0.3, -0.4], [0.3, 0.4]]"
    assert pandas_loaded == "False"


def test_missing_module_is_named_with_where_it_was_looked_for(tmp_path):
    copy = tmp_path / "quenoril"
    shutil.copytree(PACKAGE_DIR, copy, ignore=shutil.ignore_patterns("*.so", "*.dll", "*.dylib"))
    result = run_python("import quenoril; quenoril.spatial_ranks([[0.0]])", cwd=tmp_path,
                        PYTHONPATH=str(tmp_path))
    assert result.returncode != 0
    last = result.stderr.strip().splitlines()[-1]
    assert last.startswith("quenoril._loader.ModuleLoadError: the Quenoril module "), last
    assert _loader.module_file_name("Quenoril") in last and str(copy) in last


def test_a_module_that_cannot_load_gives_the_systems_message(tmp_path):
    copy = tmp_path / "quenoril"
    shutil.copytree(PACKAGE_DIR, copy)
    (copy / _loader.module_file_name("Quenoril")).write_bytes(b"not a shared library")
    result = run_python("import quenoril; quenoril.spatial_ranks([[0.0]])", cwd=tmp_path,
                        PYTHONPATH=str(tmp_path))
    last = result.stderr.strip().splitlines()[-1]
    assert "cannot load the Quenoril module" in last and str(copy) in last, last


@pytest.mark.parametrize("module", ["quenoril", "quenoril._ranks", "quenoril.distributed"])
def test_the_docstrings_examples_give_what_they_show(module):
    if module == "quenoril.distributed":
        pytest.importorskip("distributed")
    result = doctest.testmod(importlib.import_module(module))
    assert result.attempted > 0 and result.failed == 0
