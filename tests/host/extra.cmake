# The platform checks of tests/windows.
#
# method_file_probe saves and checks a sample method file; it is built for
# every platform against the shared libraries, and the Windows test stage
# carries its files between the Linux and the Windows build.
set(velmaris_windows_tests "${CMAKE_CURRENT_SOURCE_DIR}/windows")
if(EXISTS "${PROJECT_SOURCE_DIR}/pump/gradient_table.h" AND
   EXISTS "${PROJECT_SOURCE_DIR}/pump/gradient_entry.h")
  add_executable(method_file_probe
                 "${velmaris_windows_tests}/method_file_probe.cc")
  target_link_libraries(method_file_probe PRIVATE velmaris_method velmaris_host)
endif()

# Tests of the Win32 implementations against the real (Wine's) registry and
# file system. They change machine-wide registry values that other tests
# read, so none of them runs beside another test.
if(WIN32)
  file(GLOB velmaris_win32_tests CONFIGURE_DEPENDS
       "${velmaris_windows_tests}/*_test.cc")
  # The DLL tests load velmaris_method.dll as a host does, so they link the
  # host DLL rather than the static libraries of the other tests.
  set(velmaris_win32_dll_tests ${velmaris_win32_tests})
  list(FILTER velmaris_win32_dll_tests INCLUDE REGEX "/dll_[^/]*_test\\.cc$")
  list(FILTER velmaris_win32_tests EXCLUDE REGEX "/dll_[^/]*_test\\.cc$")
  if(velmaris_win32_tests)
    add_executable(windows_tests ${velmaris_win32_tests})
    target_link_libraries(windows_tests PRIVATE velmaris_test_support
                          GTest::gtest_main)
    gtest_discover_tests(windows_tests
                         WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
                         DISCOVERY_TIMEOUT 60
                         PROPERTIES RUN_SERIAL TRUE)
    # Programs the tests start as other processes: the saver that the
    # killed-save tests terminate, a second writer of a configuration file.
    foreach(helper save_loop registry_writer)
      add_executable(windows_${helper} "${velmaris_windows_tests}/${helper}.cc")
      target_link_libraries(windows_${helper} PRIVATE velmaris_test_support)
      add_dependencies(windows_tests windows_${helper})
    endforeach()
  endif()
  if(velmaris_win32_dll_tests)
    add_executable(windows_dll_tests ${velmaris_win32_dll_tests})
    target_link_libraries(windows_dll_tests PRIVATE velmaris_host
                          GTest::gtest_main)
    add_dependencies(windows_dll_tests velmaris_method)
    gtest_discover_tests(windows_dll_tests
                         WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
                         DISCOVERY_TIMEOUT 60)
  endif()

  # The export table of the method DLL, read on the build machine.
  find_program(VELMARIS_OBJDUMP NAMES x86_64-w64-mingw32-objdump objdump)
  find_program(VELMARIS_CXXFILT NAMES x86_64-w64-mingw32-c++filt c++filt)
  if(VELMARIS_OBJDUMP AND VELMARIS_CXXFILT)
    add_test(NAME windows.MethodDllExportsTheInterfaceOnly
             COMMAND "${CMAKE_COMMAND}"
                     -DDLL=$<TARGET_FILE:velmaris_method>
                     -DOBJDUMP=${VELMARIS_OBJDUMP}
                     -DCXXFILT=${VELMARIS_CXXFILT}
                     -P "${velmaris_windows_tests}/check_exports.cmake"
             WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
endif()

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
