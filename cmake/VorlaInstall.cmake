# The install layout. `cmake --install BUILD --prefix P` puts
# - the program and its launcher in P/bin (bin/vorla, which a user starts,
#   execs bin/vorla-program beside it);
# - its resources, the whole built resource folder but for the icon (the
#   classifier network, the world map and its licence text, the
#   principal-component data, the translations, the pictures, the privacy
#   pages), in P/share/vorla;
# - the two plug-ins in P/lib/vorla/plugins, and in a build of shared
#   libraries (the test build) the program's libraries in P/lib/vorla;
# - the launcher entry in P/share/applications/vorla.desktop and the icon in
#   P/share/icons/hicolor, once: the desktop's theme and the program's
#   window both take it from there.
# The folders come from GNUInstallDirs, so the prefix /usr gets Debian's
# multiarch library folder. The program finds its resources, its icon and
# its plug-ins from its binary's place (src/platform/system/FileLocations.cpp):
# the paths below, relative to the binary's folder, are compiled into it.

# DIR (relative to the prefix, or absolute) relative to the binary's folder.
function(vorla_install_path_from_binary dir out)
  set(full ${dir})
  if(NOT IS_ABSOLUTE "${full}")
    set(full ${CMAKE_INSTALL_PREFIX}/${full})
  endif()
  file(RELATIVE_PATH relative ${CMAKE_INSTALL_FULL_BINDIR} ${full})
  set(${out} ${relative} PARENT_SCOPE)
endfunction()
vorla_install_path_from_binary(${VORLA_INSTALL_RESOURCE_DIR} VORLA_INSTALLED_RESOURCES)
vorla_install_path_from_binary(${VORLA_INSTALL_PLUGIN_DIR} VORLA_INSTALLED_PLUGINS)
vorla_install_path_from_binary(${VORLA_INSTALL_ICON_DIR} VORLA_INSTALLED_ICONS)
vorla_install_path_from_binary(${VORLA_INSTALL_LIBRARY_DIR} VORLA_INSTALLED_LIBRARIES)

# Compiles the source files ARGN with those paths, as
# VORLA_INSTALLED_RESOURCES, VORLA_INSTALLED_PLUGINS and VORLA_INSTALLED_ICONS.
function(vorla_compile_with_install_layout)
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_DEFINITIONS
    "VORLA_INSTALLED_RESOURCES=\"${VORLA_INSTALLED_RESOURCES}\";VORLA_INSTALLED_PLUGINS=\"${VORLA_INSTALLED_PLUGINS}\";VORLA_INSTALLED_ICONS=\"${VORLA_INSTALLED_ICONS}\"")
endfunction()

# The shared libraries of our own that TARGET links, directly or through
# other targets.
function(vorla_shared_libraries_of target out)
  set(pending ${target})
  set(seen "")
  set(found "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      list(APPEND found ${current})
    endif()
    vorla_target_links(${current} links)
    foreach(link IN LISTS links)
      if(TARGET ${link})
        get_target_property(imported ${link} IMPORTED)
        if(NOT imported)
          list(APPEND pending ${link})
        endif()
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The install rules; called once every target exists.
function(vorla_install_program)
  install(TARGETS vorla vorla_program RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS AppAdapter VideoFiles LIBRARY DESTINATION ${VORLA_INSTALL_PLUGIN_DIR})
  # The whole folder, so that every resource a build adds is installed too,
  # but for its icon theme, which is installed once, as the desktop's (the
  # exclusion names the folder by its full path, its specials escaped).
  string(REGEX REPLACE "([][.*+?^$()|\\])" "\\\\\\1" resources "${VORLA_RESOURCE_DIR}")
  install(DIRECTORY ${VORLA_RESOURCE_DIR}/ DESTINATION ${VORLA_INSTALL_RESOURCE_DIR}
    REGEX "^${resources}/icons$" EXCLUDE)
  install(DIRECTORY ${VORLA_RESOURCE_DIR}/icons/hicolor/ DESTINATION ${VORLA_INSTALL_ICON_DIR})
  if(BUILD_SHARED_LIBS)
    vorla_shared_libraries_of(vorla_program libraries)
    install(TARGETS ${libraries} LIBRARY DESTINATION ${VORLA_INSTALL_LIBRARY_DIR})
    set_target_properties(vorla_program PROPERTIES INSTALL_RPATH "$ORIGIN/${VORLA_INSTALLED_LIBRARIES}")
    set_target_properties(${libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
  # The launcher entry names the installed program by its absolute path,
  # which only the install itself knows (--prefix may differ from the
  # configured prefix); cmake/VorlaInstallLauncher.cmake writes it then.
  install(CODE "
    set(VORLA_DESKTOP_TEMPLATE \"${CMAKE_SOURCE_DIR}/resources/desktop/vorla.desktop.in\")
    set(VORLA_DESKTOP_OUTPUT \"${CMAKE_BINARY_DIR}/vorla.desktop\")
    set(VORLA_INSTALL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(VORLA_INSTALL_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
    set(VORLA_INSTALL_ICON_DIR \"${VORLA_INSTALL_ICON_DIR}\")
    include(\"${CMAKE_SOURCE_DIR}/cmake/VorlaInstallLauncher.cmake\")")
endfunction()
