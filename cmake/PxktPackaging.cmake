# Debian packages from the install components: `cpack -G DEB` in a build configured with
# CMAKE_INSTALL_PREFIX=/usr (what `make package` does) writes one .deb per component.
set(CPACK_PACKAGE_NAME pxkt)
set(CPACK_PACKAGE_VENDOR "pxkt developers")
set(CPACK_PACKAGE_CONTACT "pxkt developers <pxkt@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_COMPONENTS_ALL runtime development tool)
set(CPACK_GENERATOR DEB)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "pxkt: uncompressed video frames for video test equipment (shared library)")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libpxkt${PROJECT_VERSION_MAJOR})
# A shlibs file, so that packages built against libpxkt depend on the exact version.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")

set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "pxkt: header, CMake package and pkg-config file for building against libpxkt")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libpxkt-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# The dependency on the runtime is exact: the -dev symlink names this very SONAME build.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "libpxkt${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")

set(CPACK_COMPONENT_TOOL_DESCRIPTION "pxkt: command-line tool for uncompressed video frames")
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME pxkt)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION video)

include(CPack)
