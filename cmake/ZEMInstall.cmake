# Install rule and CMake package: find_package(ZEMKovexImportTools) in a host.
include(CMakePackageConfigHelpers)

get_property(zem_platform_targets GLOBAL PROPERTY ZEM_INSTALLED_TARGETS)
install(TARGETS ZEMKovexImportTools ${zem_platform_targets}
  EXPORT ZEMKovexImportToolsTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ZEMKovexImportTools)
get_property(zem_public_headers GLOBAL PROPERTY ZEM_PUBLIC_HEADERS)
install(FILES ${zem_public_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ZEMKovexImportTools)

set(zem_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/ZEMKovexImportTools)
install(EXPORT ZEMKovexImportToolsTargets
  NAMESPACE ZEMKovexImportTools::
  DESTINATION ${zem_cmake_dir})
configure_package_config_file(cmake/ZEMKovexImportToolsConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/ZEMKovexImportToolsConfig.cmake
  INSTALL_DESTINATION ${zem_cmake_dir})
write_basic_package_version_file(
  ${CMAKE_CURRENT_BINARY_DIR}/ZEMKovexImportToolsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/ZEMKovexImportToolsConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/ZEMKovexImportToolsConfigVersion.cmake
  DESTINATION ${zem_cmake_dir})


# pkg-config, for hosts built without CMake. The prefix is found from the
# file's own place, so the file holds wherever the package is installed.
file(RELATIVE_PATH ZEM_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" ZEM_PC_TO_PREFIX "${ZEM_PC_TO_PREFIX}")
configure_file(cmake/ZEMKovexImportTools.pc.in ${CMAKE_CURRENT_BINARY_DIR}/ZEMKovexImportTools.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ZEMKovexImportTools.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
