# Fails unless pxkt.h's PXKT_VERSION_* macros, pxkt.pc and `pxkt --version` all give VERSION.
file(READ ${HEADER} header)
set(parts "")
foreach(part MAJOR MINOR PATCH)
  if(NOT header MATCHES "#define PXKT_VERSION_${part} ([0-9]+)")
    message(FATAL_ERROR "pxkt.h does not define PXKT_VERSION_${part}")
  endif()
  list(APPEND parts ${CMAKE_MATCH_1})
endforeach()
list(JOIN parts "." header_version)

file(STRINGS ${PC_FILE} pc_version REGEX "^Version: ")
string(REPLACE "Version: " "" pc_version "${pc_version}")

execute_process(COMMAND ${TOOL} --version OUTPUT_VARIABLE tool_version
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

foreach(shown "header ${header_version}" "pxkt.pc ${pc_version}" "${tool_version}")
  string(REGEX MATCH "[^ ]+$" number "${shown}")
  if(NOT number STREQUAL VERSION)
    message(FATAL_ERROR "${shown}: the project version is ${VERSION}")
  endif()
endforeach()
message(STATUS "version ${VERSION} in pxkt.h, pxkt.pc and `pxkt --version`")
