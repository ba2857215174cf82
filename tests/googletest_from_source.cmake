# GoogleTest built from its sources for the target of a cross build: packaged GoogleTest
# binaries are built for the build machine. Included from tests/CMakeLists.txt when
# cross-compiling; gives the usual targets GTest::gtest and GTest::gtest_main.
#
# A platform that needs GoogleTest's own options sets them as plain variables before the
# include (for example gtest_disable_pthreads), and adds options to the targets gtest and
# gtest_main after it.
set(QUENORIL_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources, built for the target when cross-compiling")
if(NOT EXISTS "${QUENORIL_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "no GoogleTest sources in ${QUENORIL_GOOGLETEST_SOURCE_DIR} "
                        "(Debian: googletest); set QUENORIL_GOOGLETEST_SOURCE_DIR")
endif()
set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)  # GoogleTest's options take the values set here
set(BUILD_GMOCK OFF)
set(INSTALL_GTEST OFF)
add_subdirectory("${QUENORIL_GOOGLETEST_SOURCE_DIR}" googletest EXCLUDE_FROM_ALL)
