# Run by `cmake --install` (cmake/VorlaInstall.cmake sets the VORLA_
# variables): writes the launcher entry vorla.desktop with the installed
# program's absolute path and installs it into P/share/applications, then
# brings the icon theme's cache up to date where the theme folder has one
# (the desktop would not see the new icon otherwise).

set(program "${VORLA_INSTALL_BINDIR}/vorla")
if(NOT IS_ABSOLUTE "${program}")
  set(program "${CMAKE_INSTALL_PREFIX}/${program}")
endif()
if(program MATCHES "[\n\r]")
  message(FATAL_ERROR "The launcher entry cannot name a program whose path has a line break: ${program}")
endif()
# The desktop entry's quoting: the path in double quotes, in which ", `, $
# and \ take a backslash; then the escapes of a string value, in which a
# backslash is doubled; and a % of the path is written %%, as Exec's field
# codes need.
string(REPLACE "\\" "\\\\" quoted "${program}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "`" "\\`" quoted "${quoted}")
string(REPLACE "$" "\\$" quoted "${quoted}")
set(quoted "\"${quoted}\"")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "%" "%%" VORLA_DESKTOP_EXEC "${quoted}")
configure_file("${VORLA_DESKTOP_TEMPLATE}" "${VORLA_DESKTOP_OUTPUT}" @ONLY)

set(applications "${VORLA_INSTALL_DATADIR}/applications")
set(theme "${VORLA_INSTALL_ICON_DIR}")
foreach(folder applications theme)
  if(NOT IS_ABSOLUTE "${${folder}}")
    set(${folder} "${CMAKE_INSTALL_PREFIX}/${${folder}}")
  endif()
endforeach()
file(INSTALL DESTINATION "${applications}" TYPE FILE FILES "${VORLA_DESKTOP_OUTPUT}")

# A staged install (DESTDIR, for a package) leaves the cache to the
# package's own triggers.
if("$ENV{DESTDIR}" STREQUAL "" AND EXISTS "${theme}/icon-theme.cache")
  find_program(VORLA_ICON_CACHE_TOOL gtk-update-icon-cache)
  if(VORLA_ICON_CACHE_TOOL)
    execute_process(COMMAND "${VORLA_ICON_CACHE_TOOL}" --quiet --force "${theme}")
  endif()
endif()
