# Run after a module is linked (cmake/QuenorilCompileFlags.cmake, quenoril_check_link_map): fails,
# and removes the module, if the linker's map lists the compiler's fast-math start-up code among
# its inputs. That code sets flush-to-zero and denormals-are-zero in every process that loads
# the module, which changes the host's arithmetic and this library's results alike.
# cmake -DMAP=<link map> -DMODULE=<module> -P check_link_map.cmake
if(NOT EXISTS "${MAP}")
    file(REMOVE "${MODULE}")
    message(FATAL_ERROR "${MODULE}: the linker wrote no map at ${MAP}, so the module cannot be "
                        "checked for fast-math start-up code")
endif()
file(STRINGS "${MAP}" lines REGEX "crtfastmath")
if(lines)
    list(GET lines 0 line)
    string(REGEX MATCH "[^ \t]*crtfastmath[^ \t()]*" object "${line}")
    file(REMOVE "${MODULE}")
    message(FATAL_ERROR
        "${MODULE} was linked with ${object}, the compiler's fast-math start-up code, which "
        "sets flush-to-zero and denormals-are-zero in every process that loads the module. A "
        "fast-math option (-ffast-math, -Ofast or -funsafe-math-optimizations) reached the "
        "link line after the options that cancel it; take it out of the flags this build is "
        "given (CMAKE_<LANG>_FLAGS, CMAKE_SHARED_LINKER_FLAGS, CMAKE_<LANG>_STANDARD_LIBRARIES, "
        "the LDFLAGS, CFLAGS and CXXFLAGS of the first configure, a toolchain file). The "
        "module has been removed.")
endif()
