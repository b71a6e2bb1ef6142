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
  if(velmaris_win32_tests)
    add_executable(windows_tests ${velmaris_win32_tests})
    target_link_libraries(windows_tests PRIVATE velmaris_test_support
                          GTest::gtest_main)
    gtest_discover_tests(windows_tests
                         WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
                         DISCOVERY_TIMEOUT 60
                         PROPERTIES RUN_SERIAL TRUE)
  endif()
endif()
