# Installation: the shared library (runtime), and for building against it the header, the
# CMake package pxkt::pxkt and pxkt.pc (development).
include(CMakePackageConfigHelpers)
set(PXKT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/pxkt)

install(TARGETS pxkt EXPORT pxktTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
    NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/include/pxkt.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(EXPORT pxktTargets NAMESPACE pxkt::
  DESTINATION ${PXKT_CMAKE_DIR} COMPONENT development)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/pxktConfig.cmake.in
  ${PROJECT_BINARY_DIR}/pxktConfig.cmake
  INSTALL_DESTINATION ${PXKT_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/pxktConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/pxktConfig.cmake ${PROJECT_BINARY_DIR}/pxktConfigVersion.cmake
  DESTINATION ${PXKT_CMAKE_DIR} COMPONENT development)

# pxkt.pc finds the prefix from its own place, so an installed tree can be moved; with absolute
# install directories, or the system prefix /usr that packages use (where pkg-config drops its
# own directories from the flags), it names them as they are.
set(PXKT_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${PXKT_PC_DIR}" OR CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(PXKT_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH PXKT_PC_UP "/${PXKT_PC_DIR}" "/")
  string(REGEX REPLACE "/$" "" PXKT_PC_UP "${PXKT_PC_UP}")
  set(PXKT_PC_PREFIX "\${pcfiledir}/${PXKT_PC_UP}")
endif()
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(PXKT_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(PXKT_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/pxkt.pc.in ${PROJECT_BINARY_DIR}/pxkt.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pxkt.pc DESTINATION ${PXKT_PC_DIR} COMPONENT development)
