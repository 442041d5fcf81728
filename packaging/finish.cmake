# Run by CPack on the files staged for the .deb, before it packs them: Debian wants the
# manual pages compressed and a copyright file and a changelog beside the package's
# documentation, the changelog made from NEWS. `cmake --install` leaves the pages as they
# are, as any man reads both. The copyright file holds the licence, so the LICENSE that
# `cmake --install` puts beside the guide is left out of the package, as Debian asks.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(docs "${root}/share/doc/${CPACK_PACKAGE_NAME}")
set(source "${CMAKE_CURRENT_LIST_DIR}")

file(GLOB pages "${root}/share/man/man1/*.1")
file(MAKE_DIRECTORY "${docs}")
file(REMOVE "${docs}/LICENSE")

# Debian's changelog, from NEWS: a version's line "## VERSION, YYYY-MM-DD" opens an entry,
# each item "- ..." becomes a "  * ..." of it, and the entry is signed with the day.
file(STRINGS "${source}/../NEWS" news)
set(changelog "")
set(signature "")
foreach(line IN LISTS news)
  if(line MATCHES "^## ([^ ,]+), ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
    execute_process(COMMAND date -u -R -d "${CMAKE_MATCH_2}" OUTPUT_VARIABLE day OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND changelog "${signature}${CPACK_PACKAGE_NAME} (${CMAKE_MATCH_1}) unstable; urgency=medium\n\n")
    set(signature "\n -- ${CPACK_PACKAGE_CONTACT}  ${day}\n\n")
  elseif(signature AND line MATCHES "^- (.*)")
    string(APPEND changelog "  * ${CMAKE_MATCH_1}\n")
  elseif(signature AND line MATCHES "^  (.*)")
    string(APPEND changelog "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(NOT signature)
  message(FATAL_ERROR "NEWS holds no version, \"## VERSION, YYYY-MM-DD\"")
endif()
string(REGEX REPLACE "\n\n$" "\n" signature "${signature}")
file(WRITE "${docs}/changelog" "${changelog}${signature}")
file(COPY_FILE "${source}/copyright" "${docs}/copyright")
# -n leaves out the name and time of the file, so that the package is the same whenever
# it is made; gzip is on every Debian system.
foreach(file IN LISTS pages ITEMS "${docs}/changelog")
  execute_process(COMMAND gzip -9n "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
