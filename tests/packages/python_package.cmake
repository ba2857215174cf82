# Installs the Python package from the source tree, as pip users do, into a fresh virtual
# environment that sees the system's packages (NumPy, pandas, pytest, setuptools, wheel), so
# nothing is fetched and nothing outside the environment changes.
# cmake -DPYTHON=<python3> -DSOURCE=<source tree> -DVENV=<folder> -DBUILD=<setuptools build
#       folder> -DCMAKE=<cmake> -P python_package.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/run.cmake")
file(REMOVE_RECURSE "${VENV}" "${BUILD}")
quenoril_run(output "creating the virtual environment"
    COMMAND "${PYTHON}" -m venv --system-site-packages --without-pip "${VENV}")
set(ENV{CMAKE} "${CMAKE}")
# The module's units compiled three at a time: the same build, sooner.
set(ENV{CMAKE_BUILD_PARALLEL_LEVEL} 3)
set(ENV{QUENORIL_PYTHON_BUILD_DIR} "${BUILD}")
set(ENV{PIP_DISABLE_PIP_VERSION_CHECK} 1)
quenoril_run(output "pip install"
    COMMAND "${VENV}/bin/python" -m pip install --no-index --no-build-isolation "${SOURCE}")
message(STATUS "${output}${output_ERRORS}")
