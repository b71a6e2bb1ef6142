# The dynamic-load host: links the host services alone and loads the method
# library at run time, as a host application does.
add_executable(method_dynamic_load_host
               "${CMAKE_CURRENT_SOURCE_DIR}/method/dynamic_load_host.cc")
target_link_libraries(method_dynamic_load_host PRIVATE velmaris_host)
# Built whenever the host program is, so the test always loads a current one.
add_dependencies(method_dynamic_load_host velmaris_method)
add_test(NAME method.DynamicLoadHost
         COMMAND method_dynamic_load_host $<TARGET_FILE:velmaris_method>
                 "${CMAKE_CURRENT_BINARY_DIR}")
