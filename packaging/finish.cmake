# Run by CPack on the files staged for the .deb, before it packs them: Debian wants the
# manual pages compressed and a copyright file and a changelog beside the package's
# documentation. `cmake --install` leaves the pages as they are, as any man reads both.
# The copyright file holds the licence, so the LICENSE that `cmake --install` puts beside
# the guide is left out of the package, as Debian asks.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(docs "${root}/share/doc/${CPACK_PACKAGE_NAME}")
set(source "${CMAKE_CURRENT_LIST_DIR}")

file(GLOB pages "${root}/share/man/man1/*.1")
file(MAKE_DIRECTORY "${docs}")
file(REMOVE "${docs}/LICENSE")
file(COPY_FILE "${source}/changelog" "${docs}/changelog")
file(COPY_FILE "${source}/copyright" "${docs}/copyright")
# -n leaves out the name and time of the file, so that the package is the same whenever
# it is made; gzip is on every Debian system.
foreach(file IN LISTS pages ITEMS "${docs}/changelog")
  execute_process(COMMAND gzip -9n "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
