# A parent build's fast-math flags must not reach the modules. This script builds a separate copy
# of both modules (Quenoril and QuenorilRows) the way a parent project, a distribution's build or
# a pip user might, with fast-math options in the C, C++ and linker flags:
#   BUILD_WITH=cmake  configured with GENERATOR, the options in CMAKE_C_FLAGS, CMAKE_CXX_FLAGS
#                     and CMAKE_SHARED_LINKER_FLAGS (where a generator puts the last of these
#                     on the link line is its own choice: the Makefile generators after the
#                     targets' link options, Ninja before them)
#   BUILD_WITH=pip    pip install of the Python package into a fresh virtual environment, the
#                     options in the environment's CFLAGS, CXXFLAGS and LDFLAGS, which the
#                     package's CMake build (setup.py, CMake's default generator) takes up
# Then a host loads each module at run time and watches its floating-point control register
# (tests/fp_control_host.c) and checks the golden vectors through it; on ELF the modules'
# start-up sections and needed libraries are checked too. Last, for BUILD_WITH=cmake, a
# fast-math option where nothing can cancel it (appended to CMAKE_CXX_STANDARD_LIBRARIES, the
# end of the link line): the build must stop, name the start-up code and leave no module.
#
# This is the one file in the source tree that spells those options: every other build file
# only cancels them (cmake/QuenorilCompileFlags.cmake), and a check of the build files for such
# spellings points here.
#
# cmake -DSOURCE=<source tree> -DBINARY=<build dir> -DBUILD_WITH=cmake|pip
#       [-DGENERATOR=<generator> -DC_COMPILER=<cc> -DCXX_COMPILER=<c++> [-DTOOLCHAIN=<file>]
#        -DBUILD_TYPE=<type>] [-DPYTHON=<python3> -DCMAKE=<cmake>]
#       -DMODULE_NAME=<file of Quenoril> -DROWS_MODULE_NAME=<file of QuenorilRows>
#       -DHOST=<fp_control_host> -DGOLDEN=<golden_vectors.txt>
#       [-DEMULATOR=<;-list>] [-DREADELF=<readelf> -DNM=<nm> -DBASELINE=<empty module>]
#       -P check_parent_fast_math.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/run.cmake")
set(parent_flags "-ffast-math -Ofast -ffp-contract=fast")
set(targets Quenoril QuenorilRows)
set(module_names "${MODULE_NAME}" "${ROWS_MODULE_NAME}")

if(BUILD_WITH STREQUAL "cmake")
    set(toolchain "")
    if(TOOLCHAIN)
        set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
    endif()
    file(REMOVE_RECURSE "${BINARY}")
    quenoril_run(output "configuring with the parent's flags"
        COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BINARY}" -G "${GENERATOR}" ${toolchain}
                "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
                "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
                "-DCMAKE_C_FLAGS=${parent_flags}" "-DCMAKE_CXX_FLAGS=${parent_flags}"
                "-DCMAKE_SHARED_LINKER_FLAGS=${parent_flags}"
                -DQUENORIL_BUILD_TESTS=OFF -DQUENORIL_BUILD_EXAMPLES=OFF
                -DQUENORIL_BUILD_BENCHMARKS=OFF -DQUENORIL_INSTALL=OFF)
    quenoril_run(output "building with the parent's flags"
        COMMAND "${CMAKE_COMMAND}" --build "${BINARY}" --target ${targets})
    set(module_dir "${BINARY}/bin")
    message(STATUS "built ${targets} with ${GENERATOR}; C, C++ and linker flags: ${parent_flags}")
elseif(BUILD_WITH STREQUAL "pip")
    set(venv "${BINARY}/venv")
    file(REMOVE_RECURSE "${BINARY}")
    quenoril_run(output "creating the virtual environment"
        COMMAND "${PYTHON}" -m venv --system-site-packages --without-pip "${venv}")
    foreach(variable IN ITEMS CFLAGS CXXFLAGS LDFLAGS)
        set(ENV{${variable}} "${parent_flags}")
    endforeach()
    set(ENV{CMAKE} "${CMAKE}")
    set(ENV{QUENORIL_PYTHON_BUILD_DIR} "${BINARY}/python-build")
    set(ENV{PIP_DISABLE_PIP_VERSION_CHECK} 1)
    quenoril_run(output "pip install with the parent's flags"
        COMMAND "${venv}/bin/python" -m pip install --no-index --no-build-isolation "${SOURCE}")
    foreach(variable IN ITEMS CFLAGS CXXFLAGS LDFLAGS)
        unset(ENV{${variable}})
    endforeach()
    # The installed package's folder, found from outside the source tree.
    quenoril_run(module_dir "finding the installed package" WORKING_DIRECTORY "${BINARY}"
        COMMAND "${venv}/bin/python" -c
                "import os, quenoril; print(os.path.dirname(quenoril.__file__), end='')")
    message(STATUS "pip installed the package into ${module_dir} with CFLAGS, CXXFLAGS and "
                   "LDFLAGS: ${parent_flags}")
else()
    message(FATAL_ERROR "BUILD_WITH must be cmake or pip, not '${BUILD_WITH}'")
endif()

# What a process that loads each module meets, then what the ELF file holds.
set(problems "")
foreach(name IN LISTS module_names)
    set(module "${module_dir}/${name}")
    execute_process(COMMAND ${EMULATOR} "${HOST}" "${module}" "${GOLDEN}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    message(STATUS "${HOST} ${module}:\n${output}${errors}")
    if(NOT status EQUAL 0)
        string(APPEND problems
            "${name}: the host's control register or the golden vectors (exit ${status})\n")
    endif()
    if(BASELINE)
        foreach(check IN ITEMS initialisers needed)
            execute_process(
                COMMAND "${CMAKE_COMMAND}" -DCHECK=${check} "-DREADELF=${READELF}" "-DNM=${NM}"
                        "-DMODULE=${module}" "-DBASELINE=${BASELINE}"
                        -P "${CMAKE_CURRENT_LIST_DIR}/check_elf_module.cmake"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
            message(STATUS "${output}")
            if(NOT status EQUAL 0)
                string(APPEND problems "${name}: the ${check} check\n")
            endif()
        endforeach()
    endif()
endforeach()

# A fast-math option after everything that could cancel it: the link must be refused.
if(BUILD_WITH STREQUAL "cmake")
    file(STRINGS "${BINARY}/CMakeCache.txt" cached REGEX "^CMAKE_CXX_STANDARD_LIBRARIES:")
    string(REGEX REPLACE "^[^=]*=" "" libraries "${cached}")
    quenoril_run(output "configuring with -ffast-math at the end of the link line"
        COMMAND "${CMAKE_COMMAND}" "${BINARY}"
                "-DCMAKE_CXX_STANDARD_LIBRARIES=${libraries} -ffast-math")
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BINARY}" --target Quenoril
                    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(name "${MODULE_NAME}")
    if(status EQUAL 0)
        string(APPEND problems "the link with -ffast-math last on its line was not refused\n")
    elseif(NOT output MATCHES "was[ \n]+linked[ \n]+with[ \n]+[^ \n]*crtfastmath")
        string(APPEND problems "the refused link does not name the start-up code:\n${output}\n")
    elseif(EXISTS "${module_dir}/${name}")
        string(APPEND problems "the refused link left ${module_dir}/${name} behind\n")
    else()
        message(STATUS "with -ffast-math last on the link line the build stops, as it must")
    endif()
endif()

if(problems)
    message(FATAL_ERROR "the modules built with the parent's flags fail:\n${problems}")
endif()
