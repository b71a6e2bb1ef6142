# Checks the dynamic symbols of the shared libraries: everything a library
# exports is in namespace velmaris or belongs to one of the host interface's
# names at global scope. What the compiler exports of the standard library's
# templates (std::, __gnu_cxx::) is left alone.
#
#   cmake -DLIBRARIES=<a.so;b.so> -DNM=<nm> -P check_global_symbols.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var LIBRARIES NM)
  if(NOT ${var})
    message(FATAL_ERROR "check_global_symbols: ${var} not given")
  endif()
endforeach()

# The host interface: its classes, and its functions at global scope.
set(interface
  CVelMarisMethod LCMethod CVelMarisGradientEntry CVelMarisGradientTable
  CVelMarisGradient CVelMarisInitialConditions CVelMarisInitialEvents
  CTavikAutoSamplerInitialCons CTavikAutoSamplerMethodConfig
  CVelMarisUVDetectorMethod CVelMarisExternalEvent
  PersistentObject PersistentField PersistError SecureFile SecureArchive
  ReportPrinter ExportRecord
  ReadRegistryPath WriteRegistryPath RegGetInstrumentMake
  GetNumberOfDetectors IsUVDetector GetGradientType)
set(allowed ${interface} velmaris std __gnu_cxx)

set(stray)
set(count 0)
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND "${NM}" -D --defined-only -C "${library}"
                  OUTPUT_VARIABLE dump RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "check_global_symbols: ${NM} -D ${library} failed")
  endif()
  string(REPLACE ";" "\\;" dump "${dump}")
  string(REPLACE "\n" ";" lines "${dump}")
  foreach(line IN LISTS lines)
    # "<address> <type> <name>"
    if(NOT line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$")
      continue()
    endif()
    set(binding "${CMAKE_MATCH_1}")
    set(symbol "${CMAKE_MATCH_2}")
    math(EXPR count "${count} + 1")
    # A coverage build links gcov's runtime into each library.
    if(symbol MATCHES "^__gcov_" OR symbol STREQUAL "mangle_path")
      continue()
    endif()
    # Unoptimised builds emit the standard library's templates as weak
    # symbols, with return types the owner rule below cannot peel off; the
    # parameter list goes first, so that a function of ours taking a
    # standard type is still judged by its own name.
    string(REGEX REPLACE "\\([^()]*\\)( const)?$" "" head "${symbol}")
    if(binding MATCHES "^[WVuw]$" AND head MATCHES "(std|__gnu_cxx)::")
      continue()
    endif()
    set(member "${symbol}")
    string(REGEX REPLACE "^(vtable for |typeinfo for |typeinfo name for |VTT for |non-virtual thunk to |virtual thunk to |guard variable for )+" "" member "${member}")
    # A function template's instance names its return type first.
    string(REGEX REPLACE "^(void|bool|int|unsigned|long|char|double|float) " "" member "${member}")
    string(REGEX MATCH "^[A-Za-z_][A-Za-z0-9_]*" owner "${member}")
    list(FIND allowed "${owner}" found)
    if(found LESS 0)
      get_filename_component(name "${library}" NAME)
      list(APPEND stray "${name}: ${symbol}")
    endif()
  endforeach()
endforeach()

if(count EQUAL 0)
  message(FATAL_ERROR "check_global_symbols: no symbols found in ${LIBRARIES}")
endif()
if(stray)
  string(REPLACE ";" "\n  " stray_text "${stray}")
  message(FATAL_ERROR "check_global_symbols: exported at global scope but "
          "no name of the host interface (move it into namespace velmaris):\n"
          "  ${stray_text}")
endif()
message(STATUS "check_global_symbols: ${count} symbols, each in namespace "
        "velmaris or of the host interface")
