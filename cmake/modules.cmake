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

# A test program per source file, so one unfinished file never blocks the others.
function(cantoria_unit_tests folder)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp)
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    string(REPLACE "/" "_" tag ${folder})
    set(target ${tag}_${stem})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE cantoria_core GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE
      CANTORIA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" CANTORIA_BINARY_DIR="${CMAKE_BINARY_DIR}")
    add_test(NAME ${tag}.${stem} COMMAND ${target})
    set_tests_properties(${tag}.${stem} PROPERTIES TIMEOUT 120 LABELS unit
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    # The SDL window tests load fontconfig and SDL's video drivers, whose
    # caches live until exit; leak reports there are about those libraries,
    # so leak checking (not the other checks) is off for them.
    if(CANTORIA_SANITIZE AND stem MATCHES "^sdl_")
      set_tests_properties(${tag}.${stem} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
    endif()
  endforeach()
endfunction()
