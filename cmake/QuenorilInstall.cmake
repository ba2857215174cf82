# Install rules, in the GNU standard folders: the module and the row-range module, their
# headers, a CMake package (find_package(Quenoril) gives the imported targets
# Quenoril::Quenoril and Quenoril::QuenorilRows) and a pkg-config file for each module.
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

# The pkg-config files, one for each module: quenoril.pc (wtdr_) and quenoril-rows.pc
# (wtdr_rows_ and wtdr_at_). They are written at install time, so that they name the prefix
# actually installed to (cmake --install --prefix overrides the configured one).
foreach(_dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${_dir}}")
        set(_pc_${_dir} "${CMAKE_INSTALL_${_dir}}")
    else()
        set(_pc_${_dir} "\${prefix}/${CMAKE_INSTALL_${_dir}}")
    endif()
endforeach()
# quenoril_install_pc(<file name> <Name> <library> <description>)
function(quenoril_install_pc file name library description)
    set(pc_file "${PROJECT_BINARY_DIR}/pkgconfig/${file}")
    install(CODE "
        set(QUENORIL_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
        set(QUENORIL_PC_LIBDIR [[${_pc_LIBDIR}]])
        set(QUENORIL_PC_INCLUDEDIR [[${_pc_INCLUDEDIR}]])
        set(QUENORIL_PC_NAME [[${name}]])
        set(QUENORIL_PC_LIBRARY [[${library}]])
        set(QUENORIL_PC_DESCRIPTION [[${description}]])
        set(PROJECT_VERSION [[${PROJECT_VERSION}]])
        configure_file([[${PROJECT_SOURCE_DIR}/cmake/quenoril.pc.in]] [[${pc_file}]] @ONLY)
    ")
    install(FILES "${pc_file}" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endfunction()
quenoril_install_pc(quenoril.pc Quenoril Quenoril "${PROJECT_DESCRIPTION}")
quenoril_install_pc(quenoril-rows.pc QuenorilRows QuenorilRows
    "${PROJECT_DESCRIPTION}: row ranges and other points (wtdr_rows_, wtdr_at_)")
