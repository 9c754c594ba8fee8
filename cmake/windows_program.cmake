# What makes a Windows program look like one: the icon (drawn by
# scripts/make_icon.py), a manifest (the system's current controls, the
# screen's own scale) and the file's version information. Window programs
# are built for the window subsystem, so starting one from the desktop opens
# no console window behind it; the runner of scripts stays a console
# program (cantoriaw is its window twin).
#
#   cantoria_windows_program(TARGET WINDOW|CONSOLE "Description")
#
# Elsewhere it does nothing.

if(WIN32)
  enable_language(RC)
  set(CANTORIA_ICON ${CMAKE_BINARY_DIR}/windows/cantoria.ico)
  set(icon_script ${CMAKE_SOURCE_DIR}/scripts/make_icon.py)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${icon_script})
  if(NOT EXISTS ${CANTORIA_ICON} OR ${icon_script} IS_NEWER_THAN ${CANTORIA_ICON})
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/windows)
    execute_process(COMMAND ${Python3_EXECUTABLE} ${icon_script} ${CANTORIA_ICON} RESULT_VARIABLE icon_result)
    if(NOT icon_result EQUAL 0)
      message(FATAL_ERROR "scripts/make_icon.py could not draw the programs' icon")
    endif()
  endif()
endif()

function(cantoria_windows_program target kind description)
  if(NOT WIN32)
    return()
  endif()
  set(CANTORIA_RC_NAME ${target})
  set(CANTORIA_RC_DESCRIPTION "${description}")
  set(CANTORIA_RC_VERSION_DOTS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  set(CANTORIA_RC_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(CANTORIA_RC_MANIFEST ${CMAKE_BINARY_DIR}/windows/${target}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows/program.manifest ${CANTORIA_RC_MANIFEST} @ONLY)
  set(rc ${CMAKE_BINARY_DIR}/windows/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows/program.rc ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${CANTORIA_ICON};${CANTORIA_RC_MANIFEST}")
  target_sources(${target} PRIVATE ${rc})
  if(kind STREQUAL "WINDOW")
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE TRUE)
  endif()
endfunction()
