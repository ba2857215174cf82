# Compiles a consumer's source with the flags that pkg-config gives for one module of the
# installed tree, and runs it. RUNPATH=ON records the tree's library folder in the program
# (-Wl,-rpath, from pkg-config's libdir) and runs it with LD_LIBRARY_PATH empty; otherwise
# LD_LIBRARY_PATH names that folder: the two ways README.md gives.
# cmake -DPKG_CONFIG=<pkg-config> -DPREFIX=<installed tree> -DLIBDIR=<libdir under it>
#       -DVERSION=<version> -DPACKAGE=<quenoril|quenoril-rows> -DLIBRARY=<Quenoril|QuenorilRows>
#       -DSOURCE=<source> -DBINARY=<dir> -DC_COMPILER=<cc> -DC_FLAGS=<flags> -DRUNPATH=ON|OFF
#       -DEXPECT=<regex> -P check_pkgconfig.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/run.cmake")
# pkg-config <option>... <package>, without the line end.
function(pkg_config variable)
    quenoril_run(output "pkg-config ${ARGN} ${PACKAGE}" COMMAND "${PKG_CONFIG}" ${ARGN} ${PACKAGE})
    string(STRIP "${output}" output)
    set(${variable} "${output}" PARENT_SCOPE)
endfunction()

set(ENV{PKG_CONFIG_PATH} "${PREFIX}/${LIBDIR}/pkgconfig")
pkg_config(pc_version --modversion)
if(NOT pc_version STREQUAL VERSION)
    message(FATAL_ERROR "pkg-config says ${PACKAGE} is version '${pc_version}', the project is ${VERSION}")
endif()
pkg_config(pc_cflags --cflags)
pkg_config(pc_libs --libs)
pkg_config(pc_libdir --variable=libdir)
if(NOT pc_cflags STREQUAL "-I${PREFIX}/include" OR
   NOT pc_libs STREQUAL "-L${PREFIX}/${LIBDIR} -l${LIBRARY}" OR
   NOT pc_libdir STREQUAL "${PREFIX}/${LIBDIR}")
    message(FATAL_ERROR "pkg-config gives '${pc_cflags}', '${pc_libs}' and libdir '${pc_libdir}' "
                        "for ${PACKAGE} in the tree in ${PREFIX}")
endif()

file(REMOVE_RECURSE "${BINARY}")
file(MAKE_DIRECTORY "${BINARY}")
separate_arguments(cflags UNIX_COMMAND "${C_FLAGS} ${pc_cflags}")
separate_arguments(libs UNIX_COMMAND "${pc_libs}")
if(RUNPATH)
    list(APPEND libs "-Wl,-rpath,${pc_libdir}")
    set(ENV{LD_LIBRARY_PATH} "")
else()
    set(ENV{LD_LIBRARY_PATH} "${pc_libdir}")
endif()
message(STATUS "pkg-config: ${pc_cflags} ${pc_libs}; LD_LIBRARY_PATH '$ENV{LD_LIBRARY_PATH}'")
quenoril_run(output "compiling with pkg-config's flags"
    COMMAND "${C_COMPILER}" ${cflags} "${SOURCE}" -o "${BINARY}/program" ${libs})
quenoril_run_and_compare(PROGRAM "${BINARY}/program" EXIT 0 EXPECT "${EXPECT}")
