# What a host program needs to build against an install: a CMake package (Marquill::sdk, the
# interface headers; Marquill::zglobal and Marquill::tavrin, the host libraries) and a
# pkg-config file (marquill.pc). Both also name the installed module.
include(CMakePackageConfigHelpers)

set_target_properties(marquill_sdk PROPERTIES EXPORT_NAME sdk)
install(TARGETS marquill_sdk zglobal tavrin EXPORT MarquillTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
set(MARQUILL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Marquill)
install(EXPORT MarquillTargets NAMESPACE Marquill:: DESTINATION ${MARQUILL_CMAKE_DIR})

set(MARQUILL_INSTALLED_MODULE ${CMAKE_INSTALL_LIBDIR}/marquill/marquill.so)
configure_package_config_file(cmake/MarquillConfig.cmake.in
    ${PROJECT_BINARY_DIR}/MarquillConfig.cmake
    INSTALL_DESTINATION ${MARQUILL_CMAKE_DIR}
    PATH_VARS MARQUILL_INSTALLED_MODULE)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/MarquillConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/MarquillConfig.cmake
    ${PROJECT_BINARY_DIR}/MarquillConfigVersion.cmake DESTINATION ${MARQUILL_CMAKE_DIR})

file(RELATIVE_PATH MARQUILL_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" MARQUILL_PC_TO_PREFIX "${MARQUILL_PC_TO_PREFIX}")
configure_file(cmake/marquill.pc.in ${PROJECT_BINARY_DIR}/marquill.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/marquill.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
