"""Finds and loads the shared modules that ship inside this package.

Each module is the file a CMake target of the library builds (Quenoril, with the routine
wtdr_; QuenorilRows, with wtdr_rows_ and wtdr_at_, for spans of rows and ranks at other
points), copied into the package folder when the package was built. This file imports
nothing but the standard library: setup.py reads module_file_name from it.
"""

import ctypes
import sys
from pathlib import Path

PACKAGE_DIR = Path(__file__).resolve().parent


class ModuleLoadError(OSError):
    """A module of the package is missing or cannot be loaded; the message says which, where
    it was looked for, and what the system said."""


def module_file_name(target: str) -> str:
    """The platform's file name for the module a CMake target builds."""
    if sys.platform == "win32":
        return f"{target}.dll"
    if sys.platform == "darwin":
        return f"lib{target}.dylib"
    return f"lib{target}.so"


def load_module(target: str) -> ctypes.CDLL:
    """Loads the module of a CMake target from the package folder."""
    path = PACKAGE_DIR / module_file_name(target)
    if not path.is_file():
        present = sorted(p.name for p in PACKAGE_DIR.iterdir() if p.suffix in (".so", ".dll", ".dylib"))
        raise ModuleLoadError(
            f"the {target} module {path.name} is missing: looked in {PACKAGE_DIR} "
            f"(modules there: {', '.join(present) or 'none'}); this copy of the package was "
            f"not built with its modules: install it with 'pip install .' from the source tree")
    try:
        return ctypes.CDLL(str(path))
    except OSError as error:
        raise ModuleLoadError(f"cannot load the {target} module {path}: {error}") from error


def load_routine(target: str, name: str, argtypes: list) -> "ctypes._CFuncPtr":
    """One routine of a target's module, with its argument types declared; it returns nothing."""
    module = load_module(target)
    try:
        routine = getattr(module, name)
    except AttributeError:
        raise ModuleLoadError(f"{module._name} does not export {name}") from None
    routine.argtypes = argtypes
    routine.restype = None
    return routine
