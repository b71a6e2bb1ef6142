# Cross-compiling for 64-bit Windows with the MinGW-w64 compilers of Debian
# (g++-mingw-w64-x86-64). The posix thread model gives std::mutex and
# std::thread; its runtime is linked statically (cmake/platform.cmake), so
# the DLLs and programs need no compiler DLLs beside them.
#
#   cmake -S . -B build/win -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMARIS_MINGW_TRIPLE x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${VELMARIS_MINGW_TRIPLE}-gcc-posix
                                    ${VELMARIS_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${VELMARIS_MINGW_TRIPLE}-g++-posix
                                      ${VELMARIS_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${VELMARIS_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VELMARIS_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run through Wine (wine64 of Debian's wine64 package).
find_program(VELMARIS_WINE NAMES wine64 wine
             PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
if(NOT VELMARIS_WINE)
  find_program(VELMARIS_WINE NAMES wine64 wine)
endif()
if(VELMARIS_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${VELMARIS_WINE}")
endif()
