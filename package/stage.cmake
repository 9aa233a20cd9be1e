# Run by cpack on the staged tree of the Debian package (package/
# CMakeLists.txt says what it adds and why). Every step that fails ends
# the packaging with its reason.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT EXISTS "${root}/bin/t01run")
  message(FATAL_ERROR "no staged t01run in ${root}")
endif()
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}" "${root}/share/lintian/overrides" "${root}/lib/binfmt.d")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${ARGN}: ${failed}")
  endif()
endfunction()

# Man pages, as Debian ships them: compressed, without a name or a time in
# the gzip header.
file(GLOB pages "${root}/share/man/man1/*.1")
foreach(page ${pages})
  run(gzip -9nf "${page}")
endforeach()

# The changelog's first line names the version being packaged.
file(STRINGS "${CPACK_T01_PACKAGE_SOURCE}/changelog" first LIMIT_COUNT 1)
if(NOT first MATCHES "^${CPACK_PACKAGE_NAME} \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "package/changelog begins with '${first}': add an entry for ${CPACK_PACKAGE_VERSION} first")
endif()
configure_file("${CPACK_T01_PACKAGE_SOURCE}/changelog" "${doc}/changelog" COPYONLY)
run(gzip -9nf "${doc}/changelog")

# Ours, then newlib's licences from the source it was built from.
execute_process(COMMAND tar -xJOf "${CPACK_T01_NEWLIB_TARBALL}" --wildcards --no-wildcards-match-slash "*/COPYING.NEWLIB"
                OUTPUT_VARIABLE newlib RESULT_VARIABLE failed)
if(failed OR newlib STREQUAL "")
  message(FATAL_ERROR "no COPYING.NEWLIB in ${CPACK_T01_NEWLIB_TARBALL}")
endif()
file(READ "${CPACK_T01_PACKAGE_SOURCE}/copyright" ours)
file(WRITE "${doc}/copyright" "${ours}\n${newlib}")

configure_file("${CPACK_T01_PACKAGE_SOURCE}/lintian-overrides" "${root}/share/lintian/overrides/${CPACK_PACKAGE_NAME}"
               COPYONLY)

# The entries as the staged t01run prints them, with the path it will have.
execute_process(COMMAND "${root}/bin/t01run" --binfmt OUTPUT_VARIABLE entries RESULT_VARIABLE failed)
file(REAL_PATH "${root}/bin/t01run" staged)
string(REPLACE "::${staged}:" "::${CPACK_PACKAGING_INSTALL_PREFIX}/bin/t01run:" entries "${entries}")
if(failed OR NOT entries MATCHES "::${CPACK_PACKAGING_INSTALL_PREFIX}/bin/t01run:\n.*::${CPACK_PACKAGING_INSTALL_PREFIX}/bin/t01run:\n$")
  message(FATAL_ERROR "t01run --binfmt gave: ${entries}")
endif()
file(WRITE "${root}/lib/binfmt.d/t01.conf"
     "# TOMBOL01 images and VELTACMP containers started by their names with\n"
     "# t01run: the entries of `t01run --binfmt`, for systemd-binfmt.\n${entries}")
