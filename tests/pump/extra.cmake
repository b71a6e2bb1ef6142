# The gradient table under failing allocations. The test replaces the global
# allocation functions, so it is a program of its own rather than part of
# pump_tests.
add_executable(pump_memory_tests
               "${CMAKE_CURRENT_SOURCE_DIR}/pump/gradient_table_memory.cc")
target_link_libraries(pump_memory_tests PRIVATE velmaris_test_support
                      GTest::gtest_main)
gtest_discover_tests(pump_memory_tests
                     WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
                     DISCOVERY_TIMEOUT 60)
