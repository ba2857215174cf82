"""Shared helpers for the tests of the installed package.

The library's build runs these tests against a copy installed into a fresh virtual
environment (tests/packages/CMakeLists.txt) and names, in environment variables, the files
they compare with: QUENORIL_CASES (the table of cases), QUENORIL_QUERY_CASES (samples with
points to rank against them) and QUENORIL_VERSION (the CMake project's version). A test
whose file is not named is skipped and says so.
"""

import pytest

from support import read_cases, read_query_cases, required_environment


@pytest.fixture(scope="session")
def rank_cases():
    return read_cases(required_environment("QUENORIL_CASES"))


@pytest.fixture(scope="session")
def query_cases():
    return read_query_cases(required_environment("QUENORIL_QUERY_CASES"))
