# cmake --install gives a prefix that find_package(velmaris) finds and links.
if(NOT CMAKE_CROSSCOMPILING AND NOT VELMARIS_SANITIZE AND NOT WIN32)
  add_test(NAME host.InstalledPackageBuildsAConsumer
           COMMAND "${CMAKE_COMMAND}"
                   -DBUILD_DIR=${PROJECT_BINARY_DIR}
                   -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/install_check
                   -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/host/install_consumer
                   -DGENERATOR=${CMAKE_GENERATOR}
                   -DCXX=${CMAKE_CXX_COMPILER}
                   -DCONFIG=$<CONFIG>
                   -P "${CMAKE_CURRENT_SOURCE_DIR}/host/install_check.cmake")
endif()

# The persistence files include each other in no circle.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME host.PersistenceFilesIncludeNoCircle
           COMMAND Python3::Interpreter
                   "${CMAKE_CURRENT_SOURCE_DIR}/host/include_cycles.py"
                   "${PROJECT_SOURCE_DIR}")
endif()
