# Installs the Python package from the source tree, as pip users do, into a fresh virtual
# environment that sees the system's packages (NumPy, pandas, pytest, setuptools, wheel), so
# nothing is fetched and nothing outside the environment changes.
# cmake -DPYTHON=<python3> -DSOURCE=<source tree> -DVENV=<folder> -DBUILD=<setuptools build
#       folder> -DCMAKE=<cmake> -P python_package.cmake
function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${what} failed (${status}):\n${out}${err}")
    endif()
    set(output "${out}${err}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${VENV}" "${BUILD}")
run("creating the virtual environment"
    "${PYTHON}" -m venv --system-site-packages --without-pip "${VENV}")
set(ENV{CMAKE} "${CMAKE}")
set(ENV{QUENORIL_PYTHON_BUILD_DIR} "${BUILD}")
set(ENV{PIP_DISABLE_PIP_VERSION_CHECK} 1)
run("pip install" "${VENV}/bin/python" -m pip install --no-index --no-build-isolation "${SOURCE}")
message(STATUS "${output}")
