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
  # The tool and Python include only what a host gets installed, their own
  # libraries and themselves; Python nothing of the tool.
  add_test(NAME host.FacesIncludeOnlyInstalledHeaders
           COMMAND Python3::Interpreter
                   "${CMAKE_CURRENT_SOURCE_DIR}/host/face_includes.py"
                   "${PROJECT_SOURCE_DIR}")
endif()

# What the shared libraries export at global scope is the host interface
# alone; the rest of ours is in namespace velmaris. (ELF symbol tables; the
# Windows stage checks the method DLL's export table its own way.)
if(NOT CMAKE_CROSSCOMPILING AND NOT WIN32 AND NOT APPLE AND CMAKE_NM
   AND NOT VELMARIS_SANITIZE)
  add_test(NAME host.LibrariesExportOnlyTheInterfaceAtGlobalScope
           COMMAND "${CMAKE_COMMAND}"
                   "-DLIBRARIES=$<TARGET_FILE:velmaris_host>;$<TARGET_FILE:velmaris_method>"
                   -DNM=${CMAKE_NM}
                   -P "${CMAKE_CURRENT_SOURCE_DIR}/host/check_global_symbols.cmake")
endif()

# A host's own program on the public edit transaction, for the tests that
# hold every face (the tool, Python, a host) to one outcome per hazard.
add_executable(edit_host "${CMAKE_CURRENT_SOURCE_DIR}/host/edit_host.cc")
target_link_libraries(edit_host PRIVATE velmaris_method velmaris_host)
