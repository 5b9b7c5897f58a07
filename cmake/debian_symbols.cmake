# debian_symbols.cmake: writes the symbols control file of the library's Debian package, as
# dpkg-gensymbols would: every function the shared library exports, with the version that
# first had it (from the list KNOWN, else VERSION, the version being built). A function of
# the list the library no longer exports is an incompatible change: it needs a new soname,
# so the build stops.
# cmake -DNM=... -DLIBRARY=... -DSONAME=... -DPACKAGE=... -DVERSION=... -DKNOWN=... -DOUTPUT=... -P
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE table
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} cannot read ${LIBRARY}")
endif()
file(STRINGS ${KNOWN} known REGEX "^[A-Za-z_]")
foreach(line ${known})
  string(REGEX REPLACE "^([A-Za-z0-9_]+) +([^ ]+)$" "\\1" name "${line}")
  string(REGEX REPLACE "^([A-Za-z0-9_]+) +([^ ]+)$" "\\2" since "${line}")
  set(since_${name} ${since})
endforeach()

string(REPLACE "\n" ";" table "${table}")
set(exported)
foreach(line ${table})
  # "ADDRESS TYPE NAME": functions and data of the library's own, not the linker's marks.
  if(line MATCHES "^[0-9a-f]+ [TDBRVW] ([A-Za-z0-9_]+)$")
    set(name ${CMAKE_MATCH_1})
    if(NOT name MATCHES "^(_init|_fini|_edata|_end|__bss_start)$")
      list(APPEND exported ${name})
    endif()
  endif()
endforeach()
list(SORT exported)

set(text "${SONAME} ${PACKAGE} #MINVER#\n")
foreach(name ${exported})
  if(DEFINED since_${name})
    set(since ${since_${name}})
  else()
    set(since ${VERSION})
  endif()
  string(APPEND text " ${name}@Base ${since}\n")
endforeach()
foreach(line ${known})
  string(REGEX REPLACE " .*" "" name "${line}")
  if(NOT name IN_LIST exported)
    message(FATAL_ERROR "${LIBRARY} no longer exports ${name}: that needs a new soname")
  endif()
endforeach()
file(WRITE ${OUTPUT} "${text}")
