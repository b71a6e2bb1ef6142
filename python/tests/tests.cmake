# The pytest suite, one CTest test per file, run with the interpreter the
# module was built for. Needs pytest (Debian: python3-pytest); numpy
# (python3-numpy) for the to_numpy tests, which skip without it.
execute_process(COMMAND "${Python3_EXECUTABLE}" -c "import pytest"
                RESULT_VARIABLE velmaris_no_pytest OUTPUT_QUIET ERROR_QUIET)
if(velmaris_no_pytest)
  message(STATUS "velmaris Python tests: off (pytest not found)")
  return()
endif()

set(velmaris_python_env
  "PYTHONPATH=${CMAKE_CURRENT_BINARY_DIR}"
  "PYTHONDONTWRITEBYTECODE=1"
  "VELMARIS_REGISTRY=")
if(TARGET lcmethod)
  list(APPEND velmaris_python_env "LCMETHOD=$<TARGET_FILE:lcmethod>")
endif()
if(TARGET edit_host)
  list(APPEND velmaris_python_env "EDIT_HOST=$<TARGET_FILE:edit_host>")
endif()
# Under the sanitizers or valgrind, python3 itself is not instrumented: a
# runner starts it under the checker and judges the findings
# (tests/checked_run.py). The valgrind stage turns VELMARIS_PYTHON_VALGRIND on.
option(VELMARIS_PYTHON_VALGRIND "Run the Python suite under valgrind" OFF)
set(velmaris_pytest "${Python3_EXECUTABLE}" -m pytest)
if(VELMARIS_PYTHON_VALGRIND)
  set(velmaris_pytest "${Python3_EXECUTABLE}"
      "${CMAKE_CURRENT_SOURCE_DIR}/tests/checked_run.py" valgrind)
elseif(VELMARIS_SANITIZE)
  execute_process(
    COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=libclang_rt.asan-x86_64.so
    OUTPUT_VARIABLE velmaris_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(velmaris_pytest "${Python3_EXECUTABLE}"
      "${CMAKE_CURRENT_SOURCE_DIR}/tests/checked_run.py" asan
      "${velmaris_asan_runtime}")
endif()

file(GLOB velmaris_python_tests CONFIGURE_DEPENDS
     "${CMAKE_CURRENT_SOURCE_DIR}/tests/test_*.py")
foreach(test_file IN LISTS velmaris_python_tests)
  get_filename_component(test_name "${test_file}" NAME_WE)
  add_test(NAME python_${test_name}
           COMMAND ${velmaris_pytest} -q -p no:cacheprovider
                   "${test_file}"
           WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/tests")
  set_tests_properties(python_${test_name} PROPERTIES
    ENVIRONMENT "${velmaris_python_env}"
    DEPENDS velmaris_python)
endforeach()

# The README's example and the Python page's examples print what they show.
if(NOT VELMARIS_SANITIZE AND NOT VELMARIS_PYTHON_VALGRIND)
  set(velmaris_check_docs "${PROJECT_SOURCE_DIR}/tests/docs/check_docs.py")
  add_test(NAME python_readme_example
           COMMAND "${Python3_EXECUTABLE}" "${velmaris_check_docs}"
                   "${PROJECT_SOURCE_DIR}" run-example
                   "${PROJECT_SOURCE_DIR}/examples/python/gradient.py"
                   "${PROJECT_SOURCE_DIR}/examples/python/gradient.out")
  add_test(NAME python_docs_examples
           COMMAND "${Python3_EXECUTABLE}" "${velmaris_check_docs}"
                   "${PROJECT_SOURCE_DIR}" run-python docs/python.md)
  set_tests_properties(python_readme_example python_docs_examples PROPERTIES
    ENVIRONMENT "${velmaris_python_env}"
    DEPENDS velmaris_python)
endif()

# The installed module imports from its install folder (not under a
# checker: the installed tree is the plain build's).
if(NOT VELMARIS_SANITIZE AND NOT VELMARIS_PYTHON_VALGRIND)
  add_test(NAME python_install
           COMMAND "${CMAKE_COMMAND}"
                   -DBUILD_DIR=${PROJECT_BINARY_DIR}
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/install_check
                   -DPYTHON=${Python3_EXECUTABLE}
                   -DPACKAGE_DIR=${VELMARIS_PYTHON_INSTALL_DIR}
                   -P "${CMAKE_CURRENT_SOURCE_DIR}/tests/install_check.cmake")
  set_tests_properties(python_install PROPERTIES RUN_SERIAL TRUE)
endif()
