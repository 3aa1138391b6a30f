"""Shared fixtures of the wpg package's tests. They run on the build's
libraries (WPG_EASY_LIBRARY) with the pictures of the gallery (WPG_EXAMPLES)
and those the record builders write (WPG_PYTHON_FIXTURES)."""

import os
import pathlib
import subprocess

import pytest


def _required(name: str) -> str:
    value = os.environ.get(name)
    if not value:
        raise RuntimeError(f"{name} is not set: run the tests through ctest")
    return value


@pytest.fixture(scope="session")
def examples() -> pathlib.Path:
    folder = pathlib.Path(_required("WPG_EXAMPLES"))
    assert (folder / "first.wpg").is_file(), f"no gallery in {folder}"
    return folder


@pytest.fixture(scope="session")
def built(tmp_path_factory) -> pathlib.Path:
    """The pictures the record builders write."""
    folder = tmp_path_factory.mktemp("built")
    subprocess.run([_required("WPG_PYTHON_FIXTURES"), str(folder)], check=True)
    return folder


@pytest.fixture(scope="session")
def tool() -> str:
    return _required("WPG_TOOL")
