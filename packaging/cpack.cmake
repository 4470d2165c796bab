# Read by cpack for each package it makes, with the variables of CPackConfig.cmake.

# Packages made twice from the same sources are the same bytes: every time stamp in them is the
# date of the latest entry of the change log, unless SOURCE_DATE_EPOCH says otherwise.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_CCSIM_EPOCH}")
endif()

# The Debian package depends on what dpkg-shlibdeps finds the program needs. A 32-bit program
# built on amd64 is linked against the C library of libc6-i386, which is what libc6 is called on
# i386 itself, with the same symbol versions.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(dir "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
  file(MAKE_DIRECTORY "${dir}/debian")
  file(WRITE "${dir}/debian/control" "Source: ccsim\n\nPackage: ccsim\nArchitecture: any\n")
  execute_process(COMMAND dpkg-shlibdeps -O "-e${CPACK_CCSIM_PROGRAM}"
                  WORKING_DIRECTORY "${dir}" OUTPUT_VARIABLE found ERROR_VARIABLE errors
                  RESULT_VARIABLE status)
  file(REMOVE_RECURSE "${dir}")
  if(NOT status EQUAL 0 OR NOT found MATCHES "^shlibs:Depends=([^\n]*)")
    message(FATAL_ERROR "dpkg-shlibdeps failed on ${CPACK_CCSIM_PROGRAM}:\n${errors}")
  endif()
  set(depends "${CMAKE_MATCH_1}")
  if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE STREQUAL "i386")
    string(REGEX REPLACE "(^|[ ,|])libc6-i386( |$)" "\\1libc6\\2" depends "${depends}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
endif()
