# cmake -DOBJDUMP=<objdump> -DPROGRAM=<exe> -DVERSION=<version> -P check_program.cmake
# Fails unless the program runs without a console and carries an icon and a
# version resource naming VERSION.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
if(NOT headers MATCHES "Subsystem[ \t]+00000002")
  message(FATAL_ERROR "${PROGRAM} is not a window program (it would open a console)")
endif()
# Resource types: 14 the icon group (its images are type 3), 16 the version.
foreach(type 14 16)
  math(EXPR id "${type}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" id "${id}")
  if(NOT headers MATCHES "Entry: ID: 0x0*${id}, Value")
    message(FATAL_ERROR "${PROGRAM} has no resource of type ${type}")
  endif()
endforeach()
file(STRINGS ${PROGRAM} texts ENCODING UTF-16LE REGEX "^(ProductVersion|FileVersion|${VERSION})$")
foreach(text ProductVersion FileVersion ${VERSION})
  if(NOT text IN_LIST texts)
    message(FATAL_ERROR "the version resource of ${PROGRAM} lacks ${text}")
  endif()
endforeach()
message("${PROGRAM}: a window program with an icon, version ${VERSION}")
