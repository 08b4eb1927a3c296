# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads).
# TENVIK_WINDOWS_PREFIX names the folder that holds the cross-built
# dependencies; scripts/build-windows passes it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-gcc-ranlib-posix CACHE FILEPATH "")

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${triple})
if(TENVIK_WINDOWS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${TENVIK_WINDOWS_PREFIX})
  list(APPEND CMAKE_PREFIX_PATH ${TENVIK_WINDOWS_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tells try_compile checks to pass the prefix on as well.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TENVIK_WINDOWS_PREFIX)
