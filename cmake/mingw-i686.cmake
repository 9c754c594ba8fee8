# 32-bit Windows programs from this Linux machine (the build users get):
#
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
#         -DCANTORIA_HOST_TOOLS=<native build>/cantoria-host-tools.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CANTORIA_MINGW_PREFIX i686-w64-mingw32)
set(CANTORIA_WINE_NAMES wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
