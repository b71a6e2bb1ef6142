# Packages a lab installs, made by cpack in a build folder:
#   cpack -G DEB   (Linux) the installed tree below /usr: libraries, public
#                  headers, the CMake package, lcmethod with its man page and
#                  completion, the Python module in /usr/lib/python3/dist-packages
#   cpack -G ZIP   (the Windows cross build) the DLLs, lcmethod.exe, headers,
#                  import libraries and the CMake package
set(CPACK_PACKAGE_NAME velmaris)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "instrument methods of one LC line: C++ libraries, the lcmethod tool and a Python module")
set(CPACK_PACKAGE_CONTACT "velmaris maintainers <root@localhost>")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # As Debian ships programs: without the debugging information, which is
  # most of a RelWithDebInfo build's size.
  set(CPACK_STRIP_FILES ON)
  if(VELMARIS_PYTHON_PACKAGED)
    # The module is built for one Python: the one of this build.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "python3 (>= ${VELMARIS_PYTHON_PACKAGED}), python3 (<< ${VELMARIS_PYTHON_PACKAGED_NEXT})")
    # Below /usr, Debian's python3 imports from lib/python3/dist-packages;
    # the build installs for its own prefix, so the package moves it there.
    set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/deb_python_dir.cmake")
    # What python3 compiles beside the module when it is imported is
    # removed with the package.
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/cmake/deb/prerm")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  endif()
endif()
include(CPack)
