# Precompiled headers: most of a file's compile time is spent reading the
# standard library, Qt and GoogleTest headers, the same for every file. Each
# of our targets with at least VORLA_PCH_MIN_SOURCES C++ files gets one
# precompiled header of the common headers of what it links (the standard
# library always; Qt Core, Gui and Widgets and GoogleTest when it links them),
# so a target never sees a header it could not include itself. Every build
# kind uses them, so a file that forgets an include it needs fails the same
# way in all of them (rarely: the precompiled header may hide it everywhere;
# the compile without, -DVORLA_PCH=OFF, shows it). Called once every folder
# has been added.
option(VORLA_PCH "Precompile the common headers of each target" ON)
set(VORLA_PCH_MIN_SOURCES 3 CACHE STRING
  "Targets with fewer C++ files than this compile without a precompiled header")

set(VORLA_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstdint> <functional>
  <limits> <map> <memory> <mutex> <optional> <string> <thread> <utility> <vector>)
set(VORLA_PCH_QT_CORE
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QElapsedTimer> <QFile> <QFileInfo>
  <QHash> <QObject> <QPointF> <QPointer> <QRectF> <QSet> <QSize> <QSizeF> <QString>
  <QStringList> <QThread> <QTimer>)
set(VORLA_PCH_QT_GUI <QColor> <QGuiApplication> <QImage> <QPainter>)
set(VORLA_PCH_QT_WIDGETS <QApplication> <QWidget>)
set(VORLA_PCH_GTEST <gtest/gtest.h>)

# Every target TARGET links, directly or through others (ours and imported
# ones), in OUT.
function(vorla_link_closure target out)
  get_property(known GLOBAL PROPERTY VORLA_CLOSURE_${target} SET)
  if(known)
    get_property(closure GLOBAL PROPERTY VORLA_CLOSURE_${target})
    set(${out} ${closure} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY VORLA_CLOSURE_${target} "")
  set(links "")
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT imported)
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND links ${direct})
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND links ${interface})
  endif()
  set(closure "")
  foreach(link IN LISTS links)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
    if(TARGET ${link})
      get_target_property(alias ${link} ALIASED_TARGET)
      if(alias)
        set(link ${alias})
      endif()
      list(APPEND closure ${link})
      vorla_link_closure(${link} more)
      list(APPEND closure ${more})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES closure)
  set_property(GLOBAL PROPERTY VORLA_CLOSURE_${target} "${closure}")
  set(${out} ${closure} PARENT_SCOPE)
endfunction()

function(vorla_add_precompiled_headers)
  if(NOT VORLA_PCH)
    return()
  endif()
  vorla_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS VORLA_PCH_MIN_SOURCES)
      continue()
    endif()
    vorla_link_closure(${target} closure)
    set(headers ${VORLA_PCH_STD})
    foreach(module IN ITEMS Core Gui Widgets)
      string(TOUPPER ${module} upper)
      foreach(name IN ITEMS Qt6::${module} Qt::${module})
        if(name IN_LIST closure)
          list(APPEND headers ${VORLA_PCH_QT_${upper}})
          break()
        endif()
      endforeach()
    endforeach()
    foreach(name IN ITEMS GTest::gtest GTest::GTest)
      if(name IN_LIST closure)
        list(APPEND headers ${VORLA_PCH_GTEST})
        break()
      endif()
    endforeach()
    list(REMOVE_DUPLICATES headers)
    list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
    list(TRANSFORM headers APPEND ">")
    target_precompile_headers(${target} PRIVATE ${headers})
  endforeach()
endfunction()
