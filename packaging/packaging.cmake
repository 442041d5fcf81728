# The Debian package of the eight programs and their pages: `make package`, or
# `cmake --workflow --preset package`, leaves it in build/release.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME listexercises)
set(CPACK_PACKAGE_VENDOR "listexercises maintainers")
set(CPACK_PACKAGE_CONTACT "listexercises maintainers <maintainers@users.noreply.c-seed-d8786c28.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "worked exercises in linked lists and stacks, at the console")
# One paragraph, in lines short enough for a package manager's window.
set(CPACK_PACKAGE_DESCRIPTION
    "Eight small interactive console programs, each a worked exercise in a
classic data structure. numchain and numring add two long decimal numbers
held in linked lists of base-1000 groups: a singly linked chain, and a
circular doubly linked ring with a header node. rpnsplit, pntoalg,
rpntoalg, flatrpn, algtopn and algtorpn rewrite an expression between
infix, prefix and postfix notation with a stack. Each program asks for its
input, writes its result and, at a terminal, waits for a key; in a pipe it
writes exactly its dialogue, so it can be scripted and tested.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/finish.cmake)
include(CPack)
