# The structures depend on nothing: none of their own files may include a header of the
# console or of the trace, which sit above them. Run as cmake -DROOT=<source> -P this.
file(GLOB upper_headers ${ROOT}/console/*.h ${ROOT}/trace/*.h)
set(structures stack/stack.h stack/stack.cpp adders/chain.h adders/ring.h adders/node_pool.h
               converters/tagged_stack.h)
foreach(file IN LISTS structures)
  file(STRINGS ${ROOT}/${file} includes REGEX "^#include \"")
  foreach(header IN LISTS upper_headers)
    get_filename_component(name ${header} NAME)
    foreach(line IN LISTS includes)
      if(line STREQUAL "#include \"${name}\"")
        message(SEND_ERROR "${file} includes ${name}, a header of the console or the trace")
      endif()
    endforeach()
  endforeach()
endforeach()
