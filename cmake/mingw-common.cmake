# Shared by the MinGW-w64 toolchain files, which set CANTORIA_MINGW_PREFIX
# first. POSIX threads (std::thread and std::mutex need them); the C and C++
# runtimes linked in, so the program folder holds no compiler DLLs.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${CANTORIA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CANTORIA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${CANTORIA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CANTORIA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config would answer with this machine's Linux libraries.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${CANTORIA_MINGW_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests and data steps of the build run the programs under Wine.
find_program(CANTORIA_WINE NAMES ${CANTORIA_WINE_NAMES})
if(CANTORIA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CANTORIA_WINE})
endif()
