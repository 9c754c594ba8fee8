# One static library per source module, each naming the modules it uses.
#
# The layers point down only, and the build enforces it: a module sees the
# headers of itself and of the modules it links, nothing else. Every module
# gets an include folder of its own in the build tree holding one link,
# <module> -> src/<module>, so `#include "forms/menu_form.h"` from the
# console fails to compile: the console does not link the forms.

set(CANTORIA_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include)

# cantoria_module(NAME DIR [SUBDIRS dir...] [DEPS module...] [LIBS lib...])
#   NAME     target name (cantoria_<dir> by convention)
#   DIR      the folder under src/ and the first part of the module's includes
#   SUBDIRS  sub-folders compiled into the same library (backends)
#   DEPS     lower modules it uses; LIBS outside libraries
function(cantoria_module name dir)
  cmake_parse_arguments(M "" "" "SUBDIRS;DEPS;LIBS;PRIVATE_LIBS" ${ARGN})
  set(sources "")
  foreach(sub "" ${M_SUBDIRS})
    set(folder ${CMAKE_SOURCE_DIR}/src/${dir})
    if(sub)
      set(folder ${folder}/${sub})
    endif()
    file(GLOB found CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  set(root ${CANTORIA_INCLUDE_ROOT}/${dir})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${dir} ${root}/${dir} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC Threads::Threads ${M_DEPS} ${M_LIBS} PRIVATE ${M_PRIVATE_LIBS})
endfunction()
