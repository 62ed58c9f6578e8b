# Sources are listed, never globbed, so that adding a file is a visible change to the build.
# pxkt_require_listed keeps such a list honest: a .cpp file under DIRECTORY (and its
# subdirectories with RECURSE) that SOURCES does not name stops the configure step, where it
# would otherwise silently never be compiled. SOURCES may be relative to DIRECTORY.
function(pxkt_require_listed directory)
  cmake_parse_arguments(PARSE_ARGV 1 arg "RECURSE" "" "SOURCES")
  if(arg_RECURSE)
    file(GLOB_RECURSE present ${directory}/*.cpp)
  else()
    file(GLOB present ${directory}/*.cpp)
  endif()
  set(listed "")
  foreach(source ${arg_SOURCES})
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${directory})
    list(APPEND listed ${source})
  endforeach()
  foreach(file ${present})
    if(NOT file IN_LIST listed)
      file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${file})
      file(RELATIVE_PATH list_file ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
      message(FATAL_ERROR "${shown} is in no source list: name it in ${list_file}")
    endif()
  endforeach()
endfunction()
