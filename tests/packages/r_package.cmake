# The R package the way R users get it: built into a tarball, installed into a library of its
# own, checked.
# cmake -DR=<R> -DSOURCE=<R-package folder> -DWORK=<folder> -DSTEP=build|install|check
#       [-DLIBRARY=<folder>] [-DMAKEVARS=<file>] -P r_package.cmake
# build: R CMD build, the tarball in WORK. install: R CMD INSTALL of that tarball into
# LIBRARY (default WORK/library), with MAKEVARS as the user's Makevars if given. check: R CMD
# check --as-cran --no-manual of the tarball, without network, which must end with
# "Status: OK": no error, warning or note. An empty local repository stands in for CRAN, and
# the two checks that cannot run without the network are left out: CRAN's incoming checks
# (_R_CHECK_CRAN_INCOMING_: the package's name and version against CRAN's, URLs) and the
# check for future file timestamps (_R_CHECK_SYSTEM_CLOCK_: it asks a time server for the
# date). The rest of --as-cran runs, with checkbashisms (Debian: devscripts) for configure
# and cleanup and at most two processes for the tests (_R_CHECK_LIMIT_CORES_).
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/run.cmake")

# The package's units compiled three at a time (R's make reads MAKEFLAGS): the same objects,
# sooner.
set(ENV{MAKEFLAGS} "-j3")

# R CMD <command> [<argument>...] in WORK; sets output to everything it printed.
function(r_cmd command)
    quenoril_run(out "R CMD ${command}" WORKING_DIRECTORY "${WORK}"
                 COMMAND "${R}" CMD ${command} ${ARGN})
    set(output "${out}${out_ERRORS}" PARENT_SCOPE)
endfunction()

function(tarball result)
    file(GLOB found "${WORK}/quenoril_*.tar.gz")
    list(LENGTH found count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "expected one quenoril_*.tar.gz in ${WORK}, found: ${found}")
    endif()
    set(${result} "${found}" PARENT_SCOPE)
endfunction()

if(STEP STREQUAL "build")
    file(REMOVE_RECURSE "${WORK}")
    file(MAKE_DIRECTORY "${WORK}")
    r_cmd(build --no-build-vignettes "${SOURCE}")
    tarball(file)
    message(STATUS "${output}built ${file}")
elseif(STEP STREQUAL "install")
    tarball(file)
    if(NOT LIBRARY)
        set(LIBRARY "${WORK}/library")
    endif()
    if(MAKEVARS)
        set(ENV{R_MAKEVARS_USER} "${MAKEVARS}")
    endif()
    file(REMOVE_RECURSE "${LIBRARY}")
    file(MAKE_DIRECTORY "${LIBRARY}")
    r_cmd(INSTALL "--library=${LIBRARY}" "${file}")
    message(STATUS "${output}")
elseif(STEP STREQUAL "check")
    tarball(file)
    set(repo "${WORK}/offline-repository")
    file(WRITE "${repo}/src/contrib/PACKAGES" "")
    file(WRITE "${WORK}/offline.Rprofile" "options(repos = c(offline = 'file://${repo}'))\n")
    set(ENV{R_PROFILE_USER} "${WORK}/offline.Rprofile")
    set(ENV{_R_CHECK_CRAN_INCOMING_} false)
    set(ENV{_R_CHECK_SYSTEM_CLOCK_} false)
    file(REMOVE_RECURSE "${WORK}/quenoril.Rcheck")
    r_cmd(check --as-cran --no-manual "${file}")
    message(STATUS "${output}")
    if(NOT output MATCHES "\nStatus: OK\n")
        message(FATAL_ERROR "R CMD check is not clean (see above and ${WORK}/quenoril.Rcheck)")
    endif()
else()
    message(FATAL_ERROR "STEP must be build, install or check, not '${STEP}'")
endif()
