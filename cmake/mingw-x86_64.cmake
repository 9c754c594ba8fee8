# The same sources as 64-bit Windows programs: what the tests run under
# Wine on a Linux kernel that cannot start 32-bit programs (and so cannot
# run the 32-bit Wine). Same options as mingw-i686.cmake.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CANTORIA_MINGW_PREFIX x86_64-w64-mingw32)
set(CANTORIA_WINE_NAMES wine64 /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
