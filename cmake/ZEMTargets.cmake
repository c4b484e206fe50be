# Helpers shared by every target of the project.

function(zem_strict_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()

# zem_platform_library(NAME [DEPENDS ...] [PRIVATE_DEPENDS ...])
# A shared platform layer made of every .cpp of its folder; its headers
# (.h and .def) are public and installed.
function(zem_platform_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.def)
  add_library(${name} SHARED ${sources} ${headers})
  add_library(ZEMKovexImportTools::${name} ALIAS ${name})
  zem_strict_warnings(${name})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/ZEMKovexImportTools>)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  set_target_properties(${name} PROPERTIES EXPORT_NAME ${name}
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  set_property(GLOBAL APPEND PROPERTY ZEM_INSTALLED_TARGETS ${name})
  install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ZEMKovexImportTools)
endfunction()

# Adds every .cpp of a folder of the library to ZEMKovexImportTools; the
# folder's public headers are listed in ZEM_PUBLIC_HEADERS by the caller.
function(zem_library_folder dir)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  target_sources(ZEMKovexImportTools PRIVATE ${sources})
  target_include_directories(ZEMKovexImportTools PRIVATE ${CMAKE_SOURCE_DIR}/${dir})
endfunction()
