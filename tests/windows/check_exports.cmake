# Checks the export table of velmaris_method.dll: every exported symbol
# belongs to one of the classes a host uses or to the opt-in services built
# on them (all in the `velmaris` namespace), each of
# the classes a host uses is exported, and of CVelMarisExternalEvent only
# the destructor is.
#
#   cmake -DDLL=<velmaris_method.dll> -DOBJDUMP=<objdump> -DCXXFILT=<c++filt>
#         -P check_exports.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var DLL OBJDUMP CXXFILT)
  if(NOT ${var})
    message(FATAL_ERROR "check_exports: ${var} not given")
  endif()
endforeach()

set(classes
  CVelMarisMethod LCMethod CVelMarisGradientEntry CVelMarisGradientTable
  CVelMarisGradient CVelMarisInitialConditions CVelMarisInitialEvents
  CTavikAutoSamplerInitialCons CTavikAutoSamplerMethodConfig
  CVelMarisUVDetectorMethod)
# Exported when present, never required: what a host may use beyond the
# method itself.
set(optional_owners velmaris)

execute_process(COMMAND "${OBJDUMP}" -p "${DLL}"
                OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "check_exports: ${OBJDUMP} -p ${DLL} failed")
endif()

# The names follow "[Ordinal/Name Pointer] Table", one "[ n] name" a line.
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" at)
if(at LESS 0)
  message(FATAL_ERROR "check_exports: ${DLL} has no export name table")
endif()
string(SUBSTRING "${dump}" ${at} -1 table)
string(REPLACE "\n" ";" lines "${table}")
list(POP_FRONT lines)
set(mangled)
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
    list(APPEND mangled "${CMAKE_MATCH_1}")
  else()
    break()
  endif()
endforeach()
list(LENGTH mangled count)
if(count EQUAL 0)
  message(FATAL_ERROR "check_exports: no exported names found in ${DLL}")
endif()

string(REPLACE ";" "\n" names_text "${mangled}")
set(names_file "${CMAKE_CURRENT_BINARY_DIR}/velmaris_method_exports.txt")
file(WRITE "${names_file}" "${names_text}\n")
execute_process(COMMAND "${CXXFILT}" INPUT_FILE "${names_file}"
                OUTPUT_VARIABLE demangled RESULT_VARIABLE status)
file(REMOVE "${names_file}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "check_exports: ${CXXFILT} failed")
endif()
string(REGEX REPLACE "\n$" "" demangled "${demangled}")
string(REPLACE "\n" ";" demangled "${demangled}")

set(stray)
set(seen)
foreach(symbol IN LISTS demangled)
  set(member "${symbol}")
  string(REGEX REPLACE "^(vtable for |typeinfo for |typeinfo name for |VTT for |non-virtual thunk to |virtual thunk to )+" "" member "${member}")
  string(REGEX MATCH "^[A-Za-z_][A-Za-z0-9_]*" owner "${member}")
  if(owner STREQUAL "CVelMarisExternalEvent")
    if(NOT symbol STREQUAL "CVelMarisExternalEvent::~CVelMarisExternalEvent()")
      list(APPEND stray "${symbol}")
    endif()
    continue()
  endif()
  if(NOT member MATCHES "^${owner}::" AND NOT symbol MATCHES " for ${owner}$")
    list(APPEND stray "${symbol}")
    continue()
  endif()
  list(FIND classes "${owner}" index)
  list(FIND optional_owners "${owner}" optional)
  if(index LESS 0 AND optional GREATER_EQUAL 0)
    continue()
  elseif(index LESS 0)
    list(APPEND stray "${symbol}")
  else()
    list(APPEND seen "${owner}")
  endif()
endforeach()

set(missing)
foreach(class IN LISTS classes ITEMS CVelMarisExternalEvent)
  if(class STREQUAL "CVelMarisExternalEvent")
    list(FIND demangled "CVelMarisExternalEvent::~CVelMarisExternalEvent()" found)
  else()
    list(FIND seen "${class}" found)
  endif()
  if(found LESS 0)
    list(APPEND missing "${class}")
  endif()
endforeach()

if(stray OR missing)
  string(REPLACE ";" "\n  " stray_text "${stray}")
  string(REPLACE ";" ", " missing_text "${missing}")
  message(FATAL_ERROR "check_exports: ${DLL}\n"
          "exported but not part of the interface:\n  ${stray_text}\n"
          "classes not exported: ${missing_text}")
endif()
message(STATUS "check_exports: ${count} symbols, all of the interface")
