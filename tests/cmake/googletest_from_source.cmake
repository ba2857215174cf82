# GoogleTest built from its sources for the target of a cross build: packaged GoogleTest
# binaries are built for the build machine. Included from tests/CMakeLists.txt when
# cross-compiling; gives the usual targets GTest::gtest and GTest::gtest_main.
set(QUENORIL_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources, built for the target when cross-compiling")
if(NOT EXISTS "${QUENORIL_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "no GoogleTest sources in ${QUENORIL_GOOGLETEST_SOURCE_DIR} "
                        "(Debian: googletest); set QUENORIL_GOOGLETEST_SOURCE_DIR")
endif()
set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)  # GoogleTest's options take the values set here
set(BUILD_GMOCK OFF)
set(INSTALL_GTEST OFF)
if(WIN32)
    set(gtest_disable_pthreads ON)  # Win32 locks and thread-local storage inside GoogleTest
endif()
add_subdirectory("${QUENORIL_GOOGLETEST_SOURCE_DIR}" googletest EXCLUDE_FROM_ALL)
# What the platform needs on every target (MinGW-w64: cmake/QuenorilCompileFlags.cmake).
foreach(_gtest_target IN ITEMS gtest gtest_main)
    target_compile_options(${_gtest_target} PRIVATE
        $<TARGET_PROPERTY:quenoril_platform,INTERFACE_COMPILE_OPTIONS>)
endforeach()
