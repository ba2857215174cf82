# Install rules: the module, its header, a CMake package (find_package(Quenoril) gives the
# imported target Quenoril::Quenoril) and a pkg-config file, in the GNU standard folders; and
# the row-range module with its header (the imported target Quenoril::QuenorilRows).
include_guard(GLOBAL)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QUENORIL_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Quenoril"
    CACHE STRING "Where the CMake package files go, under the install prefix")

install(TARGETS Quenoril QuenorilRows EXPORT QuenorilTargets
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/include/quenoril.h"
              "${PROJECT_SOURCE_DIR}/include/quenoril_rows.h"
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(EXPORT QuenorilTargets
    NAMESPACE Quenoril::
    DESTINATION "${QUENORIL_INSTALL_CMAKEDIR}")

configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/QuenorilConfig.cmake.in"
    "${PROJECT_BINARY_DIR}/QuenorilConfig.cmake"
    INSTALL_DESTINATION "${QUENORIL_INSTALL_CMAKEDIR}")
# 0.x: a new minor version may change the interface.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/QuenorilConfigVersion.cmake"
    COMPATIBILITY SameMinorVersion)
install(FILES "${PROJECT_BINARY_DIR}/QuenorilConfig.cmake"
              "${PROJECT_BINARY_DIR}/QuenorilConfigVersion.cmake"
    DESTINATION "${QUENORIL_INSTALL_CMAKEDIR}")

# quenoril.pc is written at install time, so that it names the prefix actually installed to
# (cmake --install --prefix overrides the configured one).
foreach(_dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${_dir}}")
        set(_pc_${_dir} "${CMAKE_INSTALL_${_dir}}")
    else()
        set(_pc_${_dir} "\${prefix}/${CMAKE_INSTALL_${_dir}}")
    endif()
endforeach()
set(_pc_file "${PROJECT_BINARY_DIR}/pkgconfig/quenoril.pc")
install(CODE "
    set(QUENORIL_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    set(QUENORIL_PC_LIBDIR [[${_pc_LIBDIR}]])
    set(QUENORIL_PC_INCLUDEDIR [[${_pc_INCLUDEDIR}]])
    set(PROJECT_DESCRIPTION [[${PROJECT_DESCRIPTION}]])
    set(PROJECT_VERSION [[${PROJECT_VERSION}]])
    configure_file([[${PROJECT_SOURCE_DIR}/cmake/quenoril.pc.in]] [[${_pc_file}]] @ONLY)
")
install(FILES "${_pc_file}" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
