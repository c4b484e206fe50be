# Runs "npm ci" in the viewer folder when its node_modules is missing or
# older than the lockfile (cmake -DNPM=... -DVIEWER=... -P npm-install.cmake).
set(installed ${VIEWER}/node_modules/.package-lock.json)
if(EXISTS ${installed} AND NOT ${VIEWER}/package-lock.json IS_NEWER_THAN ${installed})
  return()
endif()
message(STATUS "npm ci in ${VIEWER}")
execute_process(COMMAND ${NPM} ci --no-audit --no-fund WORKING_DIRECTORY ${VIEWER} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "npm ci failed in ${VIEWER} (${status})")
endif()
