# Installs the build into a fresh prefix and imports the installed module
# there, with nothing but PYTHONPATH pointing at it: the module must find
# the libraries beside it by itself.
# Arguments: BUILD_DIR, WORK_DIR, PYTHON, PACKAGE_DIR (below the prefix).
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

run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
foreach(file __init__.py __init__.pyi py.typed)
  if(NOT EXISTS "${prefix}/${PACKAGE_DIR}/velmaris/${file}")
    message(FATAL_ERROR "not installed: ${PACKAGE_DIR}/velmaris/${file}")
  endif()
endforeach()
run("${CMAKE_COMMAND}" -E env --unset=LD_LIBRARY_PATH --unset=VELMARIS_REGISTRY
    "PYTHONPATH=${prefix}/${PACKAGE_DIR}"
    "${PYTHON}" -c
    "import velmaris; m = velmaris.Method(); assert velmaris.Method.from_bytes(m.to_bytes()) == m; assert velmaris.__file__.startswith('${prefix}')")
