# Installs the build into a fresh prefix, then configures, builds and runs
# a consumer project against it with find_package(velmaris).
# Arguments: BUILD_DIR, WORK_DIR, SOURCE, GENERATOR, CXX, CONFIG.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${rc}): ${command}\n${out}")
  endif()
endfunction()

run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
    --config "${CONFIG}")
# The installed include tree holds the umbrella header and what it reaches,
# nothing else, and each of them finds what it includes there.
set(include_root "${prefix}/include/velmaris")
file(GLOB_RECURSE installed RELATIVE "${include_root}" "${include_root}/*")
set(reached)
set(pending velmaris.h velmaris_audit.h)
while(pending)
  list(POP_FRONT pending header)
  if(header IN_LIST reached)
    continue()
  endif()
  if(NOT EXISTS "${include_root}/${header}")
    message(FATAL_ERROR "installed headers lack ${header}, which a public "
            "header includes")
  endif()
  list(APPEND reached "${header}")
  file(STRINGS "${include_root}/${header}" includes
       REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE ".*include[ \t]+\"([^\"]+)\".*" "\\1" included
           "${line}")
    list(APPEND pending "${included}")
  endforeach()
endwhile()
list(SORT installed)
list(SORT reached)
if(NOT installed STREQUAL reached)
  set(extra ${installed})
  list(REMOVE_ITEM extra ${reached})
  message(FATAL_ERROR "installed headers beyond the public ones: ${extra}")
endif()

run("${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
    "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_BUILD_TYPE=${CONFIG}"
    "-DCMAKE_PREFIX_PATH=${prefix}")
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/build")
run("${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${prefix}/lib"
    "${WORK_DIR}/build/consumer")
