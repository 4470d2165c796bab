# Included by CMakeLists.txt: what `make package` makes, a Debian package, an RPM package and a
# tarball of what is installed; a 32-bit x86 build makes the i386 Debian package. cpack.cmake works
# out the Debian dependencies and the time stamp at packaging time, and stage.cmake strips the
# program as Debian does.

# The latest entry of the change log gives the version, the time stamp of every file in the
# packages (as Debian's tools take it), and the RPM package's change log.
file(STRINGS packaging/changelog changelog)
list(GET changelog 0 changelog_head)
if(NOT changelog_head MATCHES "^ccsim \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog does not begin with version ${PROJECT_VERSION}")
endif()
set(rpm_changes "")
foreach(line IN LISTS changelog)
  if(line MATCHES "^  \\* (.*)")
    string(APPEND rpm_changes "- ${CMAKE_MATCH_1}")
  elseif(line MATCHES "^    (.*)" AND rpm_changes)
    string(APPEND rpm_changes " ${CMAKE_MATCH_1}")
  elseif(line MATCHES "^ -- (.*>)  (.*)$")
    set(changelog_by "${CMAKE_MATCH_1}")
    set(changelog_date "${CMAKE_MATCH_2}")
    break()
  endif()
endforeach()
execute_process(COMMAND date -u -d "${changelog_date}" +%s OUTPUT_VARIABLE CCSIM_CHANGELOG_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT CCSIM_CHANGELOG_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "packaging/changelog: the latest entry has no date that date(1) reads")
endif()
execute_process(COMMAND date -u -d "@${CCSIM_CHANGELOG_EPOCH}" "+%a %b %d %Y"
                OUTPUT_VARIABLE rpm_date OUTPUT_STRIP_TRAILING_WHITESPACE)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/rpm-changelog
     "* ${rpm_date} ${changelog_by} - ${PROJECT_VERSION}-1\n${rpm_changes}\n")

set(CPACK_GENERATOR DEB RPM TGZ)
set(CPACK_PACKAGE_VENDOR "ccsim developers")
set(CPACK_PACKAGE_CONTACT "ccsim developers <ccsim@example.org>" CACHE STRING
    "Maintainer of the packages, as Name <address>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Call-control devices simulated over an in-process message bus")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "An operator types commands, or feeds script files, to an operation and"
  "maintenance console. The console recognises the first word of each line and"
  "forwards the whole line over a synchronous in-process message bus to a"
  "database device, which acknowledges it, or to a session controller, which"
  "prints it. Every answer is printed, and flushed, before the next line is read,"
  "so that a program driving ccsim through pipes stays in step with it."
  ""
  "It is one process with one thread, and keeps no state between runs.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
endif()
# RPM: the same files, with the requirements rpmbuild finds in the program, and the folders that
# the system owns left out of the package's own.
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_AUTOREQ ON)
set(CPACK_RPM_PACKAGE_AUTOPROV OFF)
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1)
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_CURRENT_BINARY_DIR}/rpm-changelog)
# Reproducible: the build host and time, and every file's time, are fixed; rpmbuild leaves the
# files as they were staged (packaging/stage.cmake has stripped the program).
string(JOIN "\n" CPACK_RPM_SPEC_MORE_DEFINE
  "%define packager ${CPACK_PACKAGE_CONTACT}"
  "%define _buildhost reproducible"
  "%define use_source_date_epoch_as_buildtime 1"
  "%define clamp_mtime_to_source_date_epoch 1"
  "%define _build_id_links none"
  "%define debug_package %{nil}"
  "%define __os_install_post %{nil}")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_CCSIM_PROGRAM ${CMAKE_CURRENT_BINARY_DIR}/ccsim)
set(CPACK_CCSIM_SOURCE ${CMAKE_CURRENT_SOURCE_DIR})
set(CPACK_CCSIM_STRIP ${CMAKE_STRIP})
set(CPACK_CCSIM_EPOCH ${CCSIM_CHANGELOG_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/packaging/cpack.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/stage.cmake)
include(CPack)
