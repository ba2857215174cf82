# Compiles the consumer's main.c with the flags pkg-config gives for the installed tree, and
# runs it.
# cmake -DPKG_CONFIG=<pkg-config> -DPREFIX=<installed tree> -DLIBDIR=<libdir under it>
#       -DVERSION=<version> -DSOURCE=<main.c> -DBINARY=<dir> -DC_COMPILER=<cc>
#       -DC_FLAGS=<flags> -DEXPECT=<regex> -P check_pkgconfig.cmake
function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out
                    ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${what} failed (${status}):\n${out}${err}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

set(ENV{PKG_CONFIG_PATH} "${PREFIX}/${LIBDIR}/pkgconfig")
run("pkg-config --modversion" "${PKG_CONFIG}" --modversion quenoril)
if(NOT output STREQUAL VERSION)
    message(FATAL_ERROR "pkg-config says version '${output}', the project is ${VERSION}")
endif()
run("pkg-config --cflags" "${PKG_CONFIG}" --cflags quenoril)
set(pc_cflags "${output}")
run("pkg-config --libs" "${PKG_CONFIG}" --libs quenoril)
set(pc_libs "${output}")
if(NOT pc_cflags STREQUAL "-I${PREFIX}/include" OR
   NOT pc_libs STREQUAL "-L${PREFIX}/${LIBDIR} -lQuenoril")
    message(FATAL_ERROR "pkg-config gives '${pc_cflags}' and '${pc_libs}' for the tree in ${PREFIX}")
endif()

file(REMOVE_RECURSE "${BINARY}")
file(MAKE_DIRECTORY "${BINARY}")
separate_arguments(cflags UNIX_COMMAND "${C_FLAGS} ${pc_cflags}")
separate_arguments(libs UNIX_COMMAND "${pc_libs}")
run("compiling with pkg-config's flags" "${C_COMPILER}" ${cflags} "${SOURCE}"
    -o "${BINARY}/ranks" ${libs})
set(ENV{LD_LIBRARY_PATH} "${PREFIX}/${LIBDIR}")
run("running the consumer" "${BINARY}/ranks")
if(NOT "${output}\n" MATCHES "${EXPECT}")
    message(FATAL_ERROR "the consumer printed:\n${output}\nexpected to match: ${EXPECT}")
endif()
message(STATUS "pkg-config: ${pc_cflags} ${pc_libs}; the consumer printed:\n${output}")
