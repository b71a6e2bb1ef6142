# Windows-only parts of the build (the MinGW-w64 cross build of
# cmake/mingw-w64.cmake). Included by the top-level CMakeLists.txt after the
# libraries are defined; does nothing on other platforms.
if(NOT WIN32)
  return()
endif()

# A host loads velmaris_method.dll and velmaris_host.dll by these names; the
# import libraries keep the MinGW form (libvelmaris_host.dll.a).
set_target_properties(velmaris_host velmaris_method PROPERTIES PREFIX "")

# The compiler's runtime (libstdc++, libgcc, winpthread) goes into each DLL
# and program, so nothing beyond the two DLLs has to be shipped or found.
# Every module allocates from the same C runtime heap, so strings and
# vectors may still cross the DLL boundary.
set(VELMARIS_WIN32_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)
foreach(lib velmaris_host velmaris_method)
  target_link_options(${lib} PRIVATE ${VELMARIS_WIN32_STATIC_RUNTIME})
endforeach()
add_link_options(${VELMARIS_WIN32_STATIC_RUNTIME})

# The registry lives in advapi32.
target_link_libraries(velmaris_host PRIVATE advapi32)
target_link_libraries(velmaris_host_static PUBLIC advapi32)

# DLLs and programs in one folder: Windows finds a program's DLLs beside it.
set(VELMARIS_WIN32_BIN_DIR "${PROJECT_BINARY_DIR}/bin")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${VELMARIS_WIN32_BIN_DIR}")
set_target_properties(velmaris_host velmaris_method PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY "${VELMARIS_WIN32_BIN_DIR}")

if(CMAKE_CROSSCOMPILING AND VELMARIS_BUILD_TESTS)
  # GoogleTest built for Windows from the sources Debian ships; the test
  # folders' find_package(GTest) then finds these targets.
  set(VELMARIS_GTEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH
      "GoogleTest sources for the cross build")
  if(NOT EXISTS "${VELMARIS_GTEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "GoogleTest sources not found in "
            "${VELMARIS_GTEST_SOURCE_DIR} (Debian package googletest)")
  endif()
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  # GoogleTest is not ours to keep warning-free under our flags.
  get_directory_property(velmaris_saved_options COMPILE_OPTIONS)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
  add_subdirectory("${VELMARIS_GTEST_SOURCE_DIR}"
                   "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS
                           "${velmaris_saved_options}")
  foreach(lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
  set(velmaris_gtest_config "${PROJECT_BINARY_DIR}/gtest-config")
  file(WRITE "${velmaris_gtest_config}/GTestConfig.cmake"
       "# The GTest:: targets come from the GoogleTest sources built in-tree.\n")
  set(GTest_DIR "${velmaris_gtest_config}" CACHE PATH "" FORCE)

endif()

if(CMAKE_CROSSCOMPILING)
  # The header-only packages the tools use are the host's Debian ones, but
  # their CMake files would put all of /usr/include on the include path of
  # a Windows build. Each gets a folder of its own headers instead.
  set(velmaris_header_only "${PROJECT_BINARY_DIR}/header-only")
  foreach(triple IN ITEMS "CLI11|CLI11::CLI11|CLI"
                        "nlohmann_json|nlohmann_json::nlohmann_json|nlohmann")
    string(REPLACE "|" ";" triple "${triple}")
    list(GET triple 0 package)
    list(GET triple 1 target)
    list(GET triple 2 folder)
    set(config_dir "${velmaris_header_only}/${package}")
    if(EXISTS "/usr/include/${folder}" AND
       (NOT ${package}_DIR OR ${package}_DIR STREQUAL config_dir))
      file(MAKE_DIRECTORY "${velmaris_header_only}/include")
      if(NOT EXISTS "${velmaris_header_only}/include/${folder}")
        file(CREATE_LINK "/usr/include/${folder}"
             "${velmaris_header_only}/include/${folder}" SYMBOLIC)
      endif()
      file(WRITE "${config_dir}/${package}Config.cmake"
"if(NOT TARGET ${target})
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES \"${velmaris_header_only}/include\")
endif()
")
      set(${package}_DIR "${config_dir}" CACHE PATH "" FORCE)
    endif()
  endforeach()
endif()

if(CMAKE_CROSSCOMPILING AND VELMARIS_BUILD_TESTS)
  # Test programs run through Wine (CMAKE_CROSSCOMPILING_EMULATOR); listing
  # their tests waits for ctest, so building needs no Wine.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()
