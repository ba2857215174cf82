# The R and Python packages, installed and tested the way their users install them. Included
# by tests/hosts/CMakeLists.txt (it shares the interpreters found there, the table of cases
# and quenoril_host_missing); the R tests need R's own R and the tinytest package, the Python
# tests pip, setuptools, wheel, pytest, pandas, Dask's distributed and scikit-learn.
set(_packages_dir "${PROJECT_SOURCE_DIR}/tests/packages")
set(_packages_bin "${CMAKE_CURRENT_BINARY_DIR}/packages")

# --- R: R CMD build, R CMD INSTALL, the package's tests, R CMD check ----------------------
# quenoril_r_package_step(<test> build|install|check [SETUP <fixture>] [REQUIRES <fixture>]
#                         [OPTIONS <-Dname=value>...]): one step of r_package.cmake, in _r_work.
function(quenoril_r_package_step name step)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "SETUP;REQUIRES" "OPTIONS")
    add_test(NAME ${name}
        COMMAND "${CMAKE_COMMAND}" "-DR=${QUENORIL_R}" "-DSOURCE=${PROJECT_SOURCE_DIR}/R-package"
                "-DWORK=${_r_work}" -DSTEP=${step} ${arg_OPTIONS}
                -P "${_packages_dir}/r_package.cmake")
    if(arg_SETUP)
        set_tests_properties(${name} PROPERTIES FIXTURES_SETUP ${arg_SETUP})
    endif()
    if(arg_REQUIRES)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${arg_REQUIRES})
    endif()
endfunction()

# quenoril_r_package_tests(<test> <library> <fixture>): the package's tinytest tests on the copy
# that the fixture's test installs into <library>.
function(quenoril_r_package_tests name library fixture)
    add_test(NAME ${name}
        COMMAND "${QUENORIL_RSCRIPT}" -e
                "tinytest::test_package('quenoril', lib.loc = '${library}', color = FALSE)")
    set_tests_properties(${name} PROPERTIES
        FIXTURES_REQUIRED ${fixture} ENVIRONMENT "${_r_tests_environment}")
endfunction()

if(QUENORIL_RSCRIPT)
    get_filename_component(_r_bin "${QUENORIL_RSCRIPT}" DIRECTORY)
    find_program(QUENORIL_R NAMES R PATHS "${_r_bin}" NO_DEFAULT_PATH)
    execute_process(COMMAND "${QUENORIL_RSCRIPT}" -e
                            "quit(status = !requireNamespace('tinytest', quietly = TRUE))"
                    RESULT_VARIABLE _tinytest OUTPUT_QUIET ERROR_QUIET)
    if(NOT QUENORIL_R)
        quenoril_host_missing("R (next to ${QUENORIL_RSCRIPT})" "r_package_* tests")
    elseif(NOT _tinytest EQUAL 0)
        quenoril_host_missing("the R package tinytest (Debian: r-cran-tinytest)" "r_package_* tests")
    else()
        set(_r_work "${_packages_bin}/r")
        # The statistics' cases are shared with the Python package's tests (written by
        # python/tests/write_statistics_cases.py).
        set(_r_tests_environment "QUENORIL_CASES=${_cases};QUENORIL_QUERY_CASES=${_query_cases};QUENORIL_LIBRARY=${_module};QUENORIL_STATISTICS_CASES=${PROJECT_SOURCE_DIR}/tests/data/statistics_cases.txt")

        # The tarball, installed into a library of its own, the package's tests there, and
        # R CMD check of the tarball, which runs the tests too (with the same files to compare
        # with).
        quenoril_r_package_step(r_package_build build SETUP r_package_tarball)
        quenoril_r_package_step(r_package_install install
            REQUIRES r_package_tarball SETUP r_package_installed)
        quenoril_r_package_tests(r_package_tests "${_r_work}/library" r_package_installed)
        quenoril_r_package_step(r_package_check check REQUIRES r_package_tarball)
        set_tests_properties(r_package_check PROPERTIES
            TIMEOUT 600 ENVIRONMENT "${_r_tests_environment}")

        # The package's DLL exports the library's routines and R's entry point, nothing else
        # (read from its ELF dynamic symbol table).
        if(CMAKE_NM AND QUENORIL_ELF)
            add_test(NAME r_package_exports
                COMMAND "${CMAKE_COMMAND}" -DNM=${CMAKE_NM}
                        "-DMODULE=${_r_work}/library/quenoril/libs/quenoril.so"
                        "-DEXPECTED=R_init_quenoril;wtdr_;wtdr_at_;wtdr_rows_"
                        -P "${PROJECT_SOURCE_DIR}/tests/module/check_exports.cmake")
            set_tests_properties(r_package_exports PROPERTIES FIXTURES_REQUIRED r_package_installed)
        endif()

        # Built under a user's Makevars that asks for fast-math and contraction everywhere
        # (the link included): the package's options must still win, so the same tests pass.
        set(_r_hostile_library "${_r_work}/library-hostile-flags")
        quenoril_r_package_step(r_package_install_hostile_flags install
            REQUIRES r_package_tarball SETUP r_package_hostile_flags
            OPTIONS "-DLIBRARY=${_r_hostile_library}" "-DMAKEVARS=${_packages_dir}/hostile.Makevars")
        quenoril_r_package_tests(r_package_tests_hostile_flags "${_r_hostile_library}"
                                 r_package_hostile_flags)

        # The README's R snippet, with the installed package, from the build tree.
        quenoril_add_output_test(r_package_example
            COMMAND "${QUENORIL_RSCRIPT}" "${_examples}/r/package_example.R"
            EXPECT "\n\\[1,\\] +-0\\.127 +0\\.1593 +-0\\.628 +-0\\.280\n"
            WORKING_DIRECTORY "${_packages_bin}")
        # The depth example of docs/depth.md: the least deep eruptions of R's faithful, and
        # its picture drawn from the depth on a grid.
        quenoril_add_output_test(r_package_depth_example
            COMMAND "${QUENORIL_RSCRIPT}" "${_examples}/r/depth_example.R"
                    "${_packages_bin}/spatial_depth.png"
            EXPECT "\n149 +5\\.100 +96 0\\.0270\n218 +4\\.800 +94 0\\.0523\n"
            WORKING_DIRECTORY "${_packages_bin}")
        # The statistics example of docs/statistics.md: the rank tests of the iris species and
        # the setosa flowers' median and sign test.
        quenoril_add_output_test(r_package_statistics_example
            COMMAND "${QUENORIL_RSCRIPT}" "${_examples}/r/statistics_example.R"
            EXPECT "Q2 = 164\\.58, df = 8, p-value < 2\\.2e-16\n.*Q2 = 178\\.96, df = 8.*Q2 = 80\\.834, df = 4, p-value = 0\\.001\n.*\n +5\\.015 +3\\.418 +1\\.468 +0\\.238 *\n.*Q2 = 5\\.0602, df = 4, p-value = 0\\.2812\n"
            WORKING_DIRECTORY "${_packages_bin}")
        # The classification example of docs/depth.md: the cross-validated accuracies of the
        # maximum-depth classifier on R's iris, and its DD-plot picture.
        quenoril_add_output_test(r_package_classify_example
            COMMAND "${QUENORIL_RSCRIPT}" "${_examples}/r/classify_example.R"
                    "${_packages_bin}/dd_plot.png"
            EXPECT "^as_they_are +inner *\n +0\\.920 +0\\.973 *\n.*\n  versicolor +0 +47 +0\n"
            WORKING_DIRECTORY "${_packages_bin}")
        set_tests_properties(r_package_example r_package_depth_example
                             r_package_statistics_example r_package_classify_example
                             PROPERTIES
            FIXTURES_REQUIRED r_package_installed ENVIRONMENT "R_LIBS=${_r_work}/library")
    endif()
endif()

# --- Python: pip install into a fresh virtual environment, then pytest ----------------------
if(QUENORIL_PYTHON)
    execute_process(COMMAND "${QUENORIL_PYTHON}" -c
        "import importlib.util as u; print(*[m for m in ('venv', 'pip', 'setuptools', 'wheel', 'pytest', 'pandas', 'distributed', 'sklearn') if u.find_spec(m) is None])"
        OUTPUT_VARIABLE _python_missing OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(_python_missing)
        quenoril_host_missing("${_python_missing} for ${QUENORIL_PYTHON} (Debian: python3-pip "
                              "python3-setuptools python3-wheel python3-pytest python3-pandas "
                              "python3-dask python3-distributed python3-sklearn)"
                              "python_package_* tests")
    else()
        set(_venv "${_packages_bin}/python-venv")
        if(CMAKE_HOST_WIN32)
            set(_venv_python "${_venv}/Scripts/python.exe")
        else()
            set(_venv_python "${_venv}/bin/python")
        endif()
        add_test(NAME python_package_install
            COMMAND "${CMAKE_COMMAND}" "-DPYTHON=${QUENORIL_PYTHON}" "-DSOURCE=${PROJECT_SOURCE_DIR}"
                    "-DVENV=${_venv}" "-DBUILD=${_packages_bin}/python-build"
                    "-DCMAKE=${CMAKE_COMMAND}" -P "${_packages_dir}/python_package.cmake")
        # Both pip installs build in the source tree (setuptools' metadata): one at a time.
        set_tests_properties(python_package_install PROPERTIES
            FIXTURES_SETUP python_package_installed TIMEOUT 600 RESOURCE_LOCK python_source_tree)
        # pip install with fast-math options in CFLAGS, CXXFLAGS and LDFLAGS: the package's
        # modules must not bring them into the Python process that loads them (the host and
        # checks of tests/module.cmake, on the installed modules).
        if(TARGET quenoril_fp_control_host)
            add_test(NAME python_package_parent_fast_math
                COMMAND "${CMAKE_COMMAND}" "-DSOURCE=${PROJECT_SOURCE_DIR}" -DBUILD_WITH=pip
                        "-DBINARY=${_packages_bin}/python-parent-fast-math"
                        "-DPYTHON=${QUENORIL_PYTHON}" "-DCMAKE=${CMAKE_COMMAND}"
                        ${QUENORIL_PARENT_FAST_MATH_CHECKS}
                        -P "${PROJECT_SOURCE_DIR}/tests/module/check_parent_fast_math.cmake")
            set_tests_properties(python_package_parent_fast_math PROPERTIES
                TIMEOUT 900 RESOURCE_LOCK python_source_tree)
        endif()
        # Run from the build tree, not the source tree: the installed copy is the one imported.
        add_test(NAME python_package_tests
            COMMAND "${_venv_python}" -m pytest -p no:cacheprovider -rs -q
                    "${PROJECT_SOURCE_DIR}/python/tests"
            WORKING_DIRECTORY "${_packages_bin}")
        # Its clusters run three worker processes: counted as three of the test jobs, so that
        # a parallel run does not crowd the calls it times.
        set_tests_properties(python_package_tests PROPERTIES
            FIXTURES_REQUIRED python_package_installed PROCESSORS 3
            ENVIRONMENT "QUENORIL_CASES=${_cases};QUENORIL_QUERY_CASES=${_query_cases};QUENORIL_VERSION=${PROJECT_VERSION};PYTHONDONTWRITEBYTECODE=1")
        # The depth page's Python snippet, likewise.
        quenoril_add_output_test(python_package_depth_example
            COMMAND "${_venv_python}" "${_examples}/python/depth_example.py"
            EXPECT "^4 True\nnan True\n0\\.996 True\n$" WORKING_DIRECTORY "${_packages_bin}")
        set_tests_properties(python_package_depth_example PROPERTIES
            FIXTURES_REQUIRED python_package_installed)
        # The depth page's scikit-learn examples: cross-validated accuracies on the bundled
        # iris and wine data, and the outlier detector's ROC AUC.
        string(CONCAT _classify_expected "^iris  max depth +0\\.947\n.*\n"
               "iris  inner, max depth +0\\.973\n.*\nwine  inner, max depth +0\\.944\n"
               "wine  standardised, DD \\+ 5-NN +0\\.972\n")
        quenoril_add_output_test(python_package_classify_example
            COMMAND "${_venv_python}" "${_examples}/python/classify_example.py"
            EXPECT "${_classify_expected}"
            WORKING_DIRECTORY "${_packages_bin}")
        quenoril_add_output_test(python_package_outlier_example
            COMMAND "${_venv_python}" "${_examples}/python/outlier_example.py"
            EXPECT "^novelty: ROC AUC 0\\.998, .*\noutliers: ROC AUC 0\\.996, 23 of the 25 "
            WORKING_DIRECTORY "${_packages_bin}")
        set_tests_properties(python_package_classify_example python_package_outlier_example
                             PROPERTIES FIXTURES_REQUIRED python_package_installed
                                        ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
        # The README's Python snippet, with the installed package, from the build tree.
        quenoril_add_output_test(python_package_example
            COMMAND "${_venv_python}" "${_examples}/python/package_example.py"
            EXPECT "${QUENORIL_TWO_POINTS_PYTHON}" WORKING_DIRECTORY "${_packages_bin}")
        set_tests_properties(python_package_example PROPERTIES
            FIXTURES_REQUIRED python_package_installed ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1")
    endif()
endif()
