# Precompiled headers. Most of a translation unit's compile time here goes
# into parsing the standard library and Qt (well over 100,000 lines for each
# file); a few shared precompiled headers take that parse off every file.
#
# One precompiled header serves every target of the same kind, through
# REUSE_FROM: the kind is the highest Qt module a target sees (none, Core,
# Gui, Widgets, so that code that may not use Qt Widgets does not see them),
# whether it sees GoogleTest, and whether its sources compile without
# optimisation (vorla_compile_unoptimised). The compilers refuse a
# precompiled header made with other code options, so a target with compile
# options of its own (the fuzz targets) keeps compiling without one.
# -DVORLA_PRECOMPILED_HEADERS=OFF turns them off, e.g. to check that every
# file includes what it uses.
option(VORLA_PRECOMPILED_HEADERS "Share precompiled standard, Qt and GoogleTest headers" ON)

set(VORLA_PCH_STD <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstdint>
  <cstdio> <cstdlib> <cstring> <deque> <functional> <limits> <map> <memory> <mutex> <optional>
  <string> <thread> <utility> <vector>)
set(VORLA_PCH_CORE <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile>
  <QFileInfo> <QHash> <QObject> <QPointer> <QSet> <QString> <QStringList> <QTemporaryDir>
  <QThread> <QTimer>)
set(VORLA_PCH_GUI <QColor> <QGuiApplication> <QImage> <QImageReader> <QPainter> <QPainterPath>
  <QTransform>)
set(VORLA_PCH_WIDGETS <QApplication> <QWidget>)
set(VORLA_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)

# What TARGET's sources see through its links (the usage requirements: its own
# links, then the public links of those, transitively): OUT_QT is 0 (no Qt),
# 1 (Core), 2 (Gui) or 3 (Widgets), OUT_GTEST whether GoogleTest is among
# them.
function(vorla_pch_seen target out_qt out_gtest)
  set(qt 0)
  set(gtest OFF)
  set(visited "")
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue "")
  endif()
  while(queue)
    list(POP_FRONT queue link)
    # Links made from another folder are wrapped in "::@(folder)" markers;
    # $<LINK_ONLY:...> passes no usage requirements.
    if(link MATCHES "^::@" OR link MATCHES "^\\$<LINK_ONLY:" OR link IN_LIST visited)
      continue()
    endif()
    list(APPEND visited ${link})
    if(link STREQUAL "Qt6::Widgets")
      set(qt 3)
    elseif(link STREQUAL "Qt6::Gui" AND qt LESS 2)
      set(qt 2)
    elseif(link STREQUAL "Qt6::Core" AND qt LESS 1)
      set(qt 1)
    elseif(link MATCHES "^GTest::")
      set(gtest ON)
    endif()
    if(TARGET ${link})
      get_target_property(alias ${link} ALIASED_TARGET)
      if(alias)
        list(APPEND queue ${alias})
      endif()
      get_target_property(interface ${link} INTERFACE_LINK_LIBRARIES)
      if(interface)
        list(APPEND queue ${interface})
      endif()
    endif()
  endwhile()
  set(${out_qt} ${qt} PARENT_SCOPE)
  set(${out_gtest} ${gtest} PARENT_SCOPE)
endfunction()

# The target that compiles the precompiled header of one kind (made on first
# use); OUT is its name.
function(vorla_pch_host qt gtest unoptimised out)
  set(levels std core gui widgets)
  list(GET levels ${qt} level)
  set(name vorla_pch_${level})
  if(gtest)
    string(APPEND name _gtest)
  endif()
  if(unoptimised)
    string(APPEND name _o0)
  endif()
  set(${out} ${name} PARENT_SCOPE)
  if(TARGET ${name})
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Compiles the shared precompiled header ${name}.\n")
  endif()
  add_library(${name} OBJECT ${source})
  set(headers ${VORLA_PCH_STD})
  set(seen 0)
  foreach(module IN ITEMS Core Gui Widgets)
    math(EXPR seen "${seen} + 1")
    if(qt GREATER_EQUAL seen)
      string(TOUPPER ${module} upper)
      list(APPEND headers ${VORLA_PCH_${upper}})
      target_link_libraries(${name} PRIVATE Qt6::${module})
    endif()
  endforeach()
  if(gtest)
    list(APPEND headers ${VORLA_PCH_GTEST})
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
  endif()
  if(unoptimised)
    vorla_compile_unoptimised(${name})
  endif()
  list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
  list(TRANSFORM headers APPEND ">")
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# Gives every C++ target of ours its kind's precompiled header, where the
# kind has enough sources to repay the header's own compile (a few files'
# worth). Called once every folder has been added, from the top folder (whose
# compile options every target shares).
function(vorla_share_precompiled_headers)
  if(NOT VORLA_PRECOMPILED_HEADERS)
    return()
  endif()
  get_directory_property(common COMPILE_OPTIONS)
  vorla_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(users "")
  set(kinds "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    list(LENGTH sources count)
    if(count EQUAL 0)
      continue()
    endif()
    # A target's options start with its folder's, which are the top folder's
    # (add_compile_options) unless the folder adds its own.
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(NOT options)
      set(options "")
    endif()
    list(REMOVE_ITEM options ${common})
    set(unoptimised OFF)
    if(options STREQUAL "-O0")
      set(unoptimised ON)
    elseif(options)
      continue()
    endif()
    vorla_pch_seen(${target} qt gtest)
    set(kind "${qt}|${gtest}|${unoptimised}")
    if(NOT kind IN_LIST kinds)
      list(APPEND kinds "${kind}")
      set(files_${qt}_${gtest}_${unoptimised} 0)
    endif()
    math(EXPR files_${qt}_${gtest}_${unoptimised} "${files_${qt}_${gtest}_${unoptimised}} + ${count}")
    list(APPEND users "${target}|${kind}")
  endforeach()
  foreach(user IN LISTS users)
    string(REPLACE "|" ";" user "${user}")
    list(GET user 0 target)
    list(GET user 1 qt)
    list(GET user 2 gtest)
    list(GET user 3 unoptimised)
    if(files_${qt}_${gtest}_${unoptimised} GREATER_EQUAL 4)
      vorla_pch_host(${qt} ${gtest} ${unoptimised} host)
      target_precompile_headers(${target} REUSE_FROM ${host})
    endif()
  endforeach()
endfunction()
