# One static library per source module: every .cpp of the module's folder
# (and of the sub-folders it names) is compiled into it. The modules call
# each other in both directions above the platform seam (the console speaks,
# speech pumps the console), so everything links through one link group.

set(CANTORIA_MODULES "" CACHE INTERNAL "")

function(cantoria_module name)
  cmake_parse_arguments(M "" "" "DIRS;LIBS" ${ARGN})
  set(sources "")
  foreach(dir ${M_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/src/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC Threads::Threads ${M_LIBS})
  set(CANTORIA_MODULES ${CANTORIA_MODULES} ${name} CACHE INTERNAL "")
endfunction()

# The whole runtime as one target for programs and tests.
function(cantoria_finish_modules)
  list(JOIN CANTORIA_MODULES "," joined)
  add_library(cantoria_core INTERFACE)
  target_link_libraries(cantoria_core INTERFACE "$<LINK_GROUP:RESCAN,${joined}>")
  foreach(m ${CANTORIA_MODULES})
    target_include_directories(cantoria_core INTERFACE $<TARGET_PROPERTY:${m},INTERFACE_INCLUDE_DIRECTORIES>)
    target_link_libraries(cantoria_core INTERFACE $<TARGET_PROPERTY:${m},INTERFACE_LINK_LIBRARIES>)
  endforeach()
endfunction()
