# Installs the library as a Debian-style tree (libdir lib/x86_64-linux-gnu) into a scratch
# prefix, builds the consumer against it through find_package(pxkt) and through
# `pkg-config --cflags --libs pxkt`, and fails unless both programs print the same lines.
set(prefix ${WORK_DIR}/prefix)
set(libdir ${prefix}/lib/x86_64-linux-gnu)
file(REMOVE_RECURSE ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT code EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "${shown}: ${code}\n${out}")
  endif()
endfunction()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/library -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release -DPXKT_BUILD_TESTS=OFF
    -DPXKT_BUILD_BENCH=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
    -DCMAKE_INSTALL_PREFIX=${prefix} -DCMAKE_INSTALL_LIBDIR=lib/x86_64-linux-gnu)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/library --target pxkt -j 4)
foreach(component runtime development)
  run(${CMAKE_COMMAND} --install ${WORK_DIR}/library --component ${component})
endforeach()

foreach(file include/pxkt.h lib/x86_64-linux-gnu/libpxkt.so lib/x86_64-linux-gnu/libpxkt.so.0
             lib/x86_64-linux-gnu/cmake/pxkt/pxktConfig.cmake
             lib/x86_64-linux-gnu/pkgconfig/pxkt.pc)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# Through the CMake package.
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/cmake-consumer -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-consumer)
execute_process(COMMAND ${WORK_DIR}/cmake-consumer/consumer
  OUTPUT_VARIABLE cmake_output COMMAND_ERROR_IS_FATAL ANY)

# Through pkg-config: its directories must be the installed ones.
set(ENV{PKG_CONFIG_PATH} ${libdir}/pkgconfig)
function(pkg_config name)
  execute_process(COMMAND pkg-config ${ARGN} pxkt OUTPUT_VARIABLE value
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${name} "${value}" PARENT_SCOPE)
endfunction()
pkg_config(pc_modversion --modversion)
pkg_config(pc_includedir --variable=includedir)
pkg_config(pc_libdir --variable=libdir)
file(REAL_PATH "${pc_includedir}" pc_includedir)
file(REAL_PATH "${pc_libdir}" pc_libdir)
if(NOT pc_modversion STREQUAL VERSION OR NOT pc_includedir STREQUAL "${prefix}/include"
   OR NOT pc_libdir STREQUAL libdir)
  message(FATAL_ERROR "pxkt.pc gives version ${pc_modversion}, includedir ${pc_includedir}, "
                      "libdir ${pc_libdir}; installed were ${VERSION}, ${prefix}/include, ${libdir}")
endif()
pkg_config(flags --cflags --libs)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} -std=c++17 ${CONSUMER_DIR}/consumer.cpp ${flags} -Wl,-rpath,${libdir}
    -o ${WORK_DIR}/pkg-config-consumer)
execute_process(COMMAND ${WORK_DIR}/pkg-config-consumer
  OUTPUT_VARIABLE pc_output COMMAND_ERROR_IS_FATAL ANY)

if(NOT cmake_output STREQUAL pc_output)
  message(FATAL_ERROR "find_package build:\n${cmake_output}\npkg-config build:\n${pc_output}")
endif()
if(NOT cmake_output MATCHES "^header ${VERSION}\ncodes 0 0 0 0\ncrc16 0 ")
  message(FATAL_ERROR "unexpected consumer output:\n${cmake_output}")
endif()
message(STATUS "both consumers print:\n${cmake_output}")
