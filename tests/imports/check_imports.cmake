# cmake -DOBJDUMP=<objdump> -DFOLDER=<build tree> -DPROGRAM=<exe> -P check_imports.cmake
# Fails when an executable of the build tree's programs and tests (PROGRAM
# among them) imports a DLL that is not part of Windows, such as the
# compiler's runtime or a dependency built as a DLL.
cmake_minimum_required(VERSION 3.25)
set(system_dlls
  advapi32 bcrypt comctl32 crypt32 dbghelp dnsapi gdi32 iphlpapi kernel32 msvcrt ncrypt normaliz
  ntdll ole32 oleaut32 psapi rpcrt4 secur32 shell32 shlwapi user32 userenv version wldap32 ws2_32)
file(GLOB_RECURSE programs LIST_DIRECTORIES false ${FOLDER}/src/*.exe ${FOLDER}/tests/*.exe
     ${FOLDER}/tools/*.exe)
list(FILTER programs EXCLUDE REGEX "/CMakeFiles/")
if(NOT PROGRAM IN_LIST programs)
  message(FATAL_ERROR "${PROGRAM} has not been built")
endif()
set(foreign "")
foreach(program ${programs})
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE headers
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
  foreach(import ${imports})
    string(REGEX REPLACE "^DLL Name: (.+)\\.[dD][lL][lL]$" "\\1" dll "${import}")
    string(TOLOWER "${dll}" dll)
    if(NOT dll IN_LIST system_dlls)
      list(APPEND foreign "${program} imports ${dll}.dll")
    endif()
  endforeach()
endforeach()
list(LENGTH programs count)
if(foreign)
  list(JOIN foreign "\n" foreign)
  message(FATAL_ERROR "DLLs that are not Windows' own:\n${foreign}")
endif()
message("${count} programs import only Windows system DLLs")
