# The viewer page of kovex view, built from this folder by node (build.mjs)
# into a C++ source that holds it, compiled into KovexToolCore. npm installs
# three.js (and the browser driver of the page check) from the lockfile when
# node_modules is missing or older than the lockfile. Without node and npm
# (or with -DZEM_VIEWER_PAGE=OFF) the tool is built without the page, and
# kovex view says so.
set(KOVEX_VIEWER_DIR ${CMAKE_CURRENT_LIST_DIR})
set(KOVEX_VIEWER_CPP ${CMAKE_BINARY_DIR}/viewer/KovexViewerPage.cpp)
set(KOVEX_VIEWER_HTML ${CMAKE_BINARY_DIR}/viewer/kovex-viewer.html)
option(ZEM_VIEWER_PAGE "Build the viewer page of kovex view (needs node and npm)" ON)
find_program(ZEM_NODE node)
find_program(ZEM_NPM npm)
if(ZEM_VIEWER_PAGE AND ZEM_NODE AND ZEM_NPM)
  file(GLOB kovex_viewer_sources CONFIGURE_DEPENDS ${KOVEX_VIEWER_DIR}/src/*)
  add_custom_command(OUTPUT ${KOVEX_VIEWER_CPP} ${KOVEX_VIEWER_HTML}
    COMMAND ${CMAKE_COMMAND} -DNPM=${ZEM_NPM} -DVIEWER=${KOVEX_VIEWER_DIR} -P ${KOVEX_VIEWER_DIR}/npm-install.cmake
    COMMAND ${ZEM_NODE} ${KOVEX_VIEWER_DIR}/build.mjs --out ${KOVEX_VIEWER_HTML} --cpp ${KOVEX_VIEWER_CPP}
    DEPENDS ${KOVEX_VIEWER_DIR}/build.mjs ${KOVEX_VIEWER_DIR}/package.json ${KOVEX_VIEWER_DIR}/package-lock.json
            ${KOVEX_VIEWER_DIR}/npm-install.cmake ${kovex_viewer_sources}
    WORKING_DIRECTORY ${KOVEX_VIEWER_DIR}
    COMMENT "Building the viewer page of kovex view"
    VERBATIM)
else()
  if(ZEM_VIEWER_PAGE)
    message(STATUS "node or npm not found: kovex is built without the viewer page of kovex view")
  endif()
  # A file of its own, so that turning the page on again builds the real one.
  set(KOVEX_VIEWER_CPP ${CMAKE_BINARY_DIR}/viewer/KovexViewerPageNone.cpp)
  file(WRITE ${KOVEX_VIEWER_CPP}.in
    "// The tool is built without the viewer page (ZEM_VIEWER_PAGE off, or no node and npm).\n"
    "#include \"KovexViewerPage.h\"\n\n"
    "std::string_view KovexViewerPageTemplate() { return {}; }\n")
  configure_file(${KOVEX_VIEWER_CPP}.in ${KOVEX_VIEWER_CPP} COPYONLY)
endif()
target_sources(KovexToolCore PRIVATE ${KOVEX_VIEWER_CPP})
