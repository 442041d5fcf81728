# Writes a C++ source that holds files as they are, byte for byte, for the programs to
# carry them: cmake -DOUTPUT=file.cpp -DLIST=name -DMODE=define|fill -DFILES="a;b" -P embed.cmake
#
# Each file becomes a string literal of \x escapes, so that no byte of it (a quote, a
# backslash, a raw string's delimiter) can end the literal early, and a NUL is kept. The
# source defines the embedded_files named LIST (embedded_files.h), or with MODE=fill
# fills it in before main runs: a list that a library reads and each program gives.
#
# With -DSCRIPT=page.js, the @SCRIPT_HASH@ of page.html becomes the hash of the inline
# script that the page fills in with that file, as its policy names the one script it runs.
cmake_minimum_required(VERSION 3.25)

# The base64 of the bytes that `digits` spells in hex.
function(base64_of digits result)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${digits}" length)
  set(out "")
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${digits}000000" ${at} 6 group)
    math(EXPR value "0x${group}")
    math(EXPR bytes "(${length} - ${at}) / 2")
    foreach(shift 18 12 6 0)
      math(EXPR index "(${value} >> ${shift}) & 63")
      string(SUBSTRING "${alphabet}" ${index} 1 character)
      string(APPEND out "${character}")
    endforeach()
    math(EXPR at "${at} + 6")
  endwhile()
  # The last group's missing bytes are padding.
  math(EXPR missing "(3 - (${length} / 2) % 3) % 3")
  if(missing GREATER 0)
    string(LENGTH "${out}" kept)
    math(EXPR kept "${kept} - ${missing}")
    string(SUBSTRING "${out}" 0 ${kept} out)
    string(REPEAT "=" ${missing} padding)
    string(APPEND out "${padding}")
  endif()
  set(${result} "${out}" PARENT_SCOPE)
endfunction()

set(text "// Made by trace/page/embed.cmake from the files it names: edit those, not this.\n")
string(APPEND text "#include \"embedded_files.h\"\n\nnamespace {\n\n")
set(index 0)
set(entries "")
foreach(file IN LISTS FILES)
  get_filename_component(name "${file}" NAME)
  if(SCRIPT AND name STREQUAL "page.html")
    # The page holds the script as `<script>\n@SCRIPT@\n</script>`.
    file(READ "${SCRIPT}" script)
    string(SHA256 digest "\n${script}\n")
    base64_of(${digest} hash)
    file(READ "${file}" page)
    string(REPLACE "@SCRIPT_HASH@" "'sha256-${hash}'" page "${page}")
    file(WRITE "${OUTPUT}.page" "${page}")
    file(READ "${OUTPUT}.page" bytes HEX)
    file(REMOVE "${OUTPUT}.page")
  else()
    file(READ "${file}" bytes HEX)
  endif()
  string(LENGTH "${bytes}" digits)
  math(EXPR size "${digits} / 2")
  # 32 bytes to a line of the literal (CMake's expressions count no repeats, hence the
  # pattern written out).
  string(REPEAT "[0-9a-f][0-9a-f]" 32 line_of_digits)
  string(REGEX REPLACE "(${line_of_digits})" "\\1\n" lines "${bytes}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${lines}")
  string(REGEX REPLACE "\n$" "" escaped "${escaped}")
  string(REPLACE "\n" "\"\n    \"" escaped "${escaped}")
  string(APPEND text "const char file_${index}[] =\n    \"${escaped}\";\n\n")
  string(APPEND entries "    {\"${name}\", {file_${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND text "const embedded_file files[] = {\n${entries}};\n\n")
if(MODE STREQUAL "define")
  string(APPEND text "} // namespace\n\nconst embedded_files ${LIST} = {files, sizeof files / sizeof files[0]};\n")
else()
  string(APPEND text "const struct listing {\n    listing() { ${LIST} = {files, sizeof files / sizeof files[0]}; }\n} listed;\n\n")
  string(APPEND text "} // namespace\n")
endif()

# Written only when it changes, so that the build does not compile it again for nothing.
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
