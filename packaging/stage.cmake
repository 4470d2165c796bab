# Run by cpack on the files it is about to package: the program loses the compiler's notes as
# well as its symbols, as Debian strips programs.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/ccsim")
foreach(program ${programs})
  execute_process(COMMAND "${CPACK_CCSIM_STRIP}" --remove-section=.comment --remove-section=.note
                          --strip-unneeded "${program}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not strip ${program}")
  endif()
endforeach()

# The Debian package says why lintian's one remark on it does not apply.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(lintian "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/lintian")
  set(overrides "${lintian}/overrides")
  file(MAKE_DIRECTORY "${overrides}")
  file(CHMOD "${lintian}" "${overrides}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(COPY "${CPACK_CCSIM_SOURCE}/packaging/lintian-overrides" DESTINATION "${overrides}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  file(RENAME "${overrides}/lintian-overrides" "${overrides}/ccsim")
endif()

# Every file and folder staged bears the packages' time stamp, whatever the generator does with
# it, so that a file checked out long ago is stamped like one made now.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
if(staged)
  execute_process(COMMAND touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" ${staged} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not set the time stamps of the staged files")
  endif()
endif()
