# The views that write the trace to a file, --trace-json and --trace-html, as part of the
# trace library: included from trace/CMakeLists.txt, in its scope, after the library.
#
# The page's template, and each program's own sources for its code pane, are built into
# the programs (embed.cmake), so that a program never reads a file to write its page.

set(page_dir ${CMAKE_CURRENT_LIST_DIR})
# Apart from the folders the tidy and format checks look in.
set(embedded_dir ${CMAKE_BINARY_DIR}/embedded)

# Writes `output` from the files that follow, again whenever one of them changes; with
# SCRIPT, the page's policy names the hash of that script (embed.cmake).
function(embed_files output list mode)
  cmake_parse_arguments(PARSE_ARGV 3 embed "" "SCRIPT" "")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DLIST=${list} -DMODE=${mode} "-DFILES=${embed_UNPARSED_ARGUMENTS}"
            -DSCRIPT=${embed_SCRIPT} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed.cmake
    DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed.cmake ${embed_UNPARSED_ARGUMENTS}
    COMMENT "Embedding ${list}"
    VERBATIM)
endfunction()

embed_files(${embedded_dir}/page_template.cpp page_template define ${page_dir}/page.html ${page_dir}/page.css
            ${page_dir}/page.js SCRIPT ${page_dir}/page.js)
target_sources(trace PRIVATE ${page_dir}/file_views.cpp
                             ${embedded_dir}/page_template.cpp)
target_include_directories(trace PUBLIC ${page_dir})

# The files of a program's code pane, into `variable`: its `source` and the headers of the
# structures it includes, those that stand beside it or in stack/ (not the drawings of the
# trace, *_trace.h).
function(program_source_files variable source)
  get_filename_component(folder ${source} DIRECTORY)
  set(files ${source})
  file(STRINGS ${source} includes REGEX "^#include \"[a-z_]+\\.h\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([a-z_]+\\.h)\".*" "\\1" header "${line}")
    foreach(place ${folder} ${PROJECT_SOURCE_DIR}/stack)
      if(EXISTS ${place}/${header} AND NOT header MATCHES "_trace\\.h$" AND NOT ${place}/${header} IN_LIST files)
        list(APPEND files ${place}/${header})
      endif()
    endforeach()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  set(${variable} ${files} PARENT_SCOPE)
endfunction()

# Gives `program` its source and the headers of the structures it includes, for the page's
# code pane and for the trace, which finds there the statements each step names. For a
# program's own folder.
function(embed_program_sources program)
  get_target_property(sources ${program} SOURCES)
  set(files)
  foreach(source IN LISTS sources)
    program_source_files(found ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    foreach(file IN LISTS found)
      if(NOT file IN_LIST files)
        list(APPEND files ${file})
      endif()
    endforeach()
  endforeach()
  set(output ${CMAKE_BINARY_DIR}/embedded/${program}_sources.cpp)
  embed_files(${output} program_sources fill ${files})
  target_sources(${program} PRIVATE ${output})
  target_include_directories(${program} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
endfunction()
