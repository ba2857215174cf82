# Compiles the consumer's main.c with the flags pkg-config gives for the installed tree, and
# runs it.
# cmake -DPKG_CONFIG=<pkg-config> -DPREFIX=<installed tree> -DLIBDIR=<libdir under it>
#       -DVERSION=<version> -DSOURCE=<main.c> -DBINARY=<dir> -DC_COMPILER=<cc>
#       -DC_FLAGS=<flags> -DEXPECT=<regex> -P check_pkgconfig.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/run.cmake")
# pkg-config <option> quenoril, without the line end.
function(pkg_config option variable)
    quenoril_run(output "pkg-config ${option}" COMMAND "${PKG_CONFIG}" ${option} quenoril)
    string(STRIP "${output}" output)
    set(${variable} "${output}" PARENT_SCOPE)
endfunction()

set(ENV{PKG_CONFIG_PATH} "${PREFIX}/${LIBDIR}/pkgconfig")
pkg_config(--modversion pc_version)
if(NOT pc_version STREQUAL VERSION)
    message(FATAL_ERROR "pkg-config says version '${pc_version}', the project is ${VERSION}")
endif()
pkg_config(--cflags pc_cflags)
pkg_config(--libs pc_libs)
if(NOT pc_cflags STREQUAL "-I${PREFIX}/include" OR
   NOT pc_libs STREQUAL "-L${PREFIX}/${LIBDIR} -lQuenoril")
    message(FATAL_ERROR "pkg-config gives '${pc_cflags}' and '${pc_libs}' for the tree in ${PREFIX}")
endif()

file(REMOVE_RECURSE "${BINARY}")
file(MAKE_DIRECTORY "${BINARY}")
separate_arguments(cflags UNIX_COMMAND "${C_FLAGS} ${pc_cflags}")
separate_arguments(libs UNIX_COMMAND "${pc_libs}")
message(STATUS "pkg-config: ${pc_cflags} ${pc_libs}")
quenoril_run(output "compiling with pkg-config's flags"
    COMMAND "${C_COMPILER}" ${cflags} "${SOURCE}" -o "${BINARY}/ranks" ${libs})
set(ENV{LD_LIBRARY_PATH} "${PREFIX}/${LIBDIR}")
quenoril_run_and_compare(PROGRAM "${BINARY}/ranks" EXIT 0 EXPECT "${EXPECT}")
