# Run by cpack before it makes the Debian package: the Python module, which
# the build installed to lib/python3.X/dist-packages for its own prefix,
# goes to lib/python3/dist-packages, where Debian's python3 imports
# packaged modules. Both lie as deep below lib, so the module's relative
# path to the libraries holds.
file(GLOB velmaris_init LIST_DIRECTORIES false
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/lib*/python3.*/dist-packages/velmaris/__init__.py")
foreach(init IN LISTS velmaris_init)
  get_filename_component(package "${init}" DIRECTORY)
  get_filename_component(site "${package}" DIRECTORY)
  get_filename_component(python "${site}" DIRECTORY)
  get_filename_component(lib "${python}" DIRECTORY)
  get_filename_component(python_name "${python}" NAME)
  if(python_name STREQUAL "python3")
    continue()
  endif()
  file(MAKE_DIRECTORY "${lib}/python3/dist-packages")
  file(RENAME "${package}" "${lib}/python3/dist-packages/velmaris")
  file(REMOVE_RECURSE "${python}")
endforeach()
