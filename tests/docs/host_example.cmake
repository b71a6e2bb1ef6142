# Builds the README's host example against an installed tree, as a user
# would, and runs it: the method it saves has the new run time and the
# report it prints says so.
# Arguments: BUILD_DIR, WORK_DIR, SOURCE, GENERATOR, CXX, CONFIG, LCMETHOD.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${rc}): ${command}\n${out}${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
    --config "${CONFIG}")
run("${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
    "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_BUILD_TYPE=${CONFIG}"
    "-DCMAKE_PREFIX_PATH=${prefix}")
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/build")
run("${LCMETHOD}" new "${WORK_DIR}/in.vmm")
run("${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${prefix}/lib"
    "${WORK_DIR}/build/run_time" "${WORK_DIR}/in.vmm" "${WORK_DIR}/out.vmm")
string(FIND "${run_output}" "Stop Time (mins)     12.5\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the example's report lacks the new run time:\n${run_output}")
endif()
string(FIND "${run_output}" "Tavik Autosampler Initial Conditions" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the example's report lacks the whole line:\n${run_output}")
endif()
run("${LCMETHOD}" show "${WORK_DIR}/out.vmm")
string(FIND "${run_output}" "VelMarisPumpInitialConditions/RunTime: 12.5\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the saved method lacks the new run time:\n${run_output}")
endif()
