# The front page and docs/: links that resolve, a README short enough to
# read, and examples that are the files the tests build and run.
if(CMAKE_CROSSCOMPILING)
  return()
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME docs.LinksResolveAndTheReadmeIsShort
         COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/docs/check_docs.py"
                 "${PROJECT_SOURCE_DIR}" links)
add_test(NAME docs.ReadmeShowsTheExamplesAsTheyAre
         COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/docs/check_docs.py"
                 "${PROJECT_SOURCE_DIR}" examples)

if(VELMARIS_BUILD_TOOLS AND NOT VELMARIS_SANITIZE AND NOT WIN32)
  add_test(NAME docs.HostExampleBuildsAgainstTheInstalledTree
           COMMAND "${CMAKE_COMMAND}"
                   -DBUILD_DIR=${PROJECT_BINARY_DIR}
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/host_example
                   -DSOURCE=${PROJECT_SOURCE_DIR}/examples/host
                   -DGENERATOR=${CMAKE_GENERATOR}
                   -DCXX=${CMAKE_CXX_COMPILER}
                   -DCONFIG=$<CONFIG>
                   -DLCMETHOD=$<TARGET_FILE:lcmethod>
                   -P "${CMAKE_CURRENT_SOURCE_DIR}/docs/host_example.cmake")
endif()

# The file format page is complete: a reader written from it alone, in plain
# Python without our module, reads every committed method file to the
# values `lcmethod show --json` printed for it, and refuses damaged copies.
add_test(NAME format.PlainReaderReadsEveryGoldenFile
         COMMAND Python3::Interpreter "${CMAKE_CURRENT_SOURCE_DIR}/format/read_vmm.py"
                 --check "${CMAKE_CURRENT_SOURCE_DIR}/data/methods")
